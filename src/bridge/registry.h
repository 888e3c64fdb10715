#pragma once
// The command registry: maps each command name to its handler, decodes arguments before
// any handler runs, runs UI-thread commands at once and async ones on the runtime, and
// turns every failure, thrown or returned, into one plain-English error string.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/arg_rules.h"
#include "bridge/async_runtime.h"
#include "bridge/json.h"
#include "common/result.h"

namespace quorvel::bridge {

// AsyncInOrder: off the UI thread like Async, but one at a time in arrival order, for
// commands whose order matters and that may wait (the session vault on the keyring).
enum class RunsOn { UiThread, Async, AsyncInOrder };

using Answer = Result<Json>;
// Receives the validated arguments object.
using Handler = std::function<Answer(const Json& args)>;
// Called exactly once per call; for async commands on a runtime thread.
using Reply = std::function<void(Answer)>;

class Registry {
 public:
  explicit Registry(AsyncRuntime& runtime) : runtime_(runtime) {}

  void add(std::string name, RunsOn runs_on, std::vector<ArgSpec> args, Handler handler);

  bool has(std::string_view name) const;
  std::vector<std::string> names() const;

  // Call from the UI thread, in arrival order.
  void dispatch(std::string_view name, const Json& args, Reply reply);

 private:
  struct Command {
    RunsOn runs_on;
    std::vector<ArgSpec> args;
    Handler handler;
  };

  static Answer run_guarded(const std::string& name, const Handler& handler, const Json& args);
  void run_in_order(std::function<void()> task);

  // AsyncInOrder calls waiting their turn; one runtime task drains them.
  struct InOrder {
    std::mutex mutex;
    std::deque<std::function<void()>> waiting;
    bool draining = false;
  };

  AsyncRuntime& runtime_;
  std::map<std::string, Command, std::less<>> commands_;
  std::shared_ptr<InOrder> in_order_ = std::make_shared<InOrder>();
};

}  // namespace quorvel::bridge

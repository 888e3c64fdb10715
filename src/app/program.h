#pragma once
// The program's core, the same however it runs: the services started on one desktop's
// facilities, the command table over them, and the async runtime their commands run on.
// quorvel runs it inside its host with a lifecycle (run_program.h); quorvel-bridge plays
// the page over standard input and output.

#include <memory>

#include "bridge/async_runtime.h"
#include "bridge/events.h"
#include "bridge/registry.h"
#include "platform/api/platform.h"

namespace quorvel::app {

struct Services;  // app/services.h

class Program {
 public:
  // Starts the services, their events going to `events`, and registers every command.
  Program(platform::Platform& platform, bridge::EventSink& events);
  // Waits for the calls in flight before the services go.
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bridge::Registry& registry() { return registry_; }
  Services& services() { return *services_; }

  // Waits until every call in flight has answered, then takes no more async work.
  void finish_calls() { runtime_.shutdown(); }
  // finish_calls, then the shutdown cleanup: the end of a program without a lifecycle.
  void finish();
  bridge::AsyncRuntime& runtime() { return runtime_; }

 private:
  bridge::AsyncRuntime runtime_;
  bridge::Registry registry_{runtime_};
  std::unique_ptr<Services> services_;
};

}  // namespace quorvel::app

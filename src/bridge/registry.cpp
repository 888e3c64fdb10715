/*
 * Keeps commands by name and runs them with checked arguments. Dispatch looks the command up,
 * checks its arguments, then runs the handler at once or gives it to the runtime, and the outcome
 * goes to the reply. In-order commands share one queue, drained by one runtime task at a time.
 */
#include "bridge/registry.h"

#include <exception>
#include <memory>
#include <utility>

namespace quorvel::bridge {

void Registry::add(std::string name, RunsOn runs_on, std::vector<ArgSpec> args, Handler handler) {
  // Adding a name again replaces the earlier command.
  commands_[std::move(name)] = Command{runs_on, std::move(args), std::move(handler)};
}

bool Registry::has(std::string_view name) const { return commands_.find(name) != commands_.end(); }

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  for (const auto& [name, command] : commands_) out.push_back(name);
  return out;
}

// Turns exceptions into failed answers, as the runtime's tasks must not throw.
Answer Registry::run_guarded(const std::string& name, const Handler& handler, const Json& args) {
  try {
    return handler(args);
  } catch (const std::exception& error) {
    return fail(error.what());
  } catch (...) {
    return fail("command " + name + " failed unexpectedly");
  }
}

void Registry::dispatch(std::string_view name, const Json& args, Reply reply) {
  const auto found = commands_.find(name);
  if (found == commands_.end()) {
    reply(fail("command " + std::string(name) + " not found"));
    return;
  }
  const std::string& command_name = found->first;
  const Command& command = found->second;
  if (auto refusal = check_args(command_name, command.args, args)) {
    reply(fail(*refusal));
    return;
  }
  if (command.runs_on == RunsOn::UiThread) {
    reply(run_guarded(command_name, command.handler, args));
    return;
  }
  // The task owns copies of the name, handler and arguments, since it may run after dispatch has
  // returned.
  auto task = [command_name, handler = command.handler, args, reply = std::move(reply)] {
    reply(run_guarded(command_name, handler, args));
  };
  if (command.runs_on == RunsOn::AsyncInOrder) {
    run_in_order(std::move(task));
    return;
  }
  runtime_.spawn(std::move(task));
}

void Registry::run_in_order(std::function<void()> task) {
  bool start = false;
  {
    std::lock_guard lock(in_order_->mutex);
    in_order_->waiting.push_back(std::move(task));
    // Only the caller that finds no drain under way starts one; others just leave their task in
    // the queue.
    start = !in_order_->draining;
    in_order_->draining = true;
  }
  if (!start) return;
  runtime_.spawn([queue = in_order_] {
    for (;;) {
      std::function<void()> next;
      {
        std::lock_guard lock(queue->mutex);
        if (queue->waiting.empty()) {
          // Cleared under the same lock as the empty test, so a task queued right afterwards
          // starts a new drain instead of being stranded.
          queue->draining = false;
          return;
        }
        next = std::move(queue->waiting.front());
        queue->waiting.pop_front();
      }
      next();
    }
  });
}

}  // namespace quorvel::bridge

/*
 * A first-in, first-out command queue behind one mutex; taking from it does not wait for a command
 * and gives nullopt when it is empty.
 */
#include "shortcut/command_queue.h"

namespace quorvel::shortcut {

void CommandQueue::push(ShortcutCommand command) {
  std::lock_guard lock(mutex_);
  commands_.push_back(std::move(command));
}

std::optional<ShortcutCommand> CommandQueue::pop() {
  std::lock_guard lock(mutex_);
  if (commands_.empty()) return std::nullopt;
  ShortcutCommand command = std::move(commands_.front());
  commands_.pop_front();
  return command;
}

}  // namespace quorvel::shortcut

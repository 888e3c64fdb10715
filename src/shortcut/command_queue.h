#pragma once
// What other threads ask of the shortcut thread. Commands wait in a first-in first-out
// queue; the poster then wakes the thread with a posted message. The queue's lock is held
// only to push or pop one command.

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "badge/badge_presenter.h"
#include "shortcut/shortcut.h"

namespace quorvel::shortcut {

struct SetShortcut {
  Shortcut shortcut;
};
struct SetAllowlist {
  std::vector<std::string> programs;
};
// A badge for the badge window, which lives on the shortcut thread.
struct ShowBadge {
  badge::BadgeRequest request;
};
struct Stop {};

using ShortcutCommand = std::variant<SetShortcut, SetAllowlist, ShowBadge, Stop>;

class CommandQueue {
 public:
  void push(ShortcutCommand command);
  // The oldest command, if any.
  std::optional<ShortcutCommand> pop();

 private:
  std::mutex mutex_;
  std::deque<ShortcutCommand> commands_;
};

}  // namespace quorvel::shortcut

#pragma once
// What other threads ask of the shortcut thread. Commands wait in a LockedQueue of them;
// the poster then wakes the thread with a posted message.

#include <string>
#include <variant>
#include <vector>

#include "badge/badge_presenter.h"
#include "common/locked_queue.h"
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

}  // namespace quorvel::shortcut

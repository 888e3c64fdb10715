#pragma once
// The shortcut's published state: the answer of hotkey_status, set_hotkey and
// set_allowlist, and the payload of the hotkey-status event.

#include <string>
#include <vector>

#include "bridge/json.h"

namespace quorvel::shortcut {

struct HotkeyStatus {
  std::string combo;                   // the shortcut text the thread works with
  bool active = false;                 // the hot key is registered right now
  bool conflict = false;               // the last registration attempt failed
  std::vector<std::string> allowlist;  // the program list the thread works with

  friend bool operator==(const HotkeyStatus&, const HotkeyStatus&) = default;
};

// {"combo", "active", "conflict", "allowlist"}, in that order.
Json to_json(const HotkeyStatus& status);

}  // namespace quorvel::shortcut

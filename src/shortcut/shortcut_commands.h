#pragma once
// hotkey_status, set_hotkey and set_allowlist: the settings' saving step first, then the
// shortcut thread's part, answered with the status it publishes.

#include <string_view>
#include <vector>

#include "bridge/json.h"
#include "bridge/registry.h"
#include "common/result.h"
#include "settings/settings_store.h"
#include "shortcut/service.h"

namespace quorvel::shortcut {

// The published status. Without a running service (a desktop with no global hot keys) the
// stored shortcut and list, never active.
HotkeyStatus current_status(const settings::SettingsStore& store, const ShortcutService* service);

// Parses and saves the shortcut, hands it to the thread and waits (at most 500 ms) for the
// status that shows it. The parser's message or the saving step's failure is the answer,
// and then the running shortcut stays as it was.
Result<HotkeyStatus> set_hotkey(settings::SettingsStore& store, ShortcutService* service,
                                std::string_view combo);

// Validates, de-duplicates and saves the list, hands it to the thread and waits for the
// status that shows it. A refused list changes nothing and posts nothing.
Result<HotkeyStatus> set_allowlist(settings::SettingsStore& store, ShortcutService* service,
                                   const std::vector<std::string>& executables);

// Registers hotkey_status, set_hotkey and set_allowlist (all on the UI thread). Without a
// store hotkey_status answers an empty status and the other two fail; without a service
// (no global hot keys) they only save.
void register_shortcut_commands(bridge::Registry& registry, settings::SettingsStore* store,
                                ShortcutService* service);

}  // namespace quorvel::shortcut

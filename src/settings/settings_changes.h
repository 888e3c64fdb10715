#pragma once
// The settings commands' own steps: reading the settings for the page, the start-up
// registration, and the validation and saving step of each setting. The effects that
// follow a save (tray icon, shortcut registration, docking) belong to their subsystems,
// which call these steps first.

#include <string>
#include <string_view>
#include <vector>

#include "bridge/json.h"
#include "common/result.h"
#include "platform/api/system.h"
#include "settings/settings_store.h"
#include "shortcut/shortcut.h"

namespace quorvel::settings {

inline constexpr char kDockModeRule[] = "mode must be right, left or floating";

// get_settings: {dock, autostart, tray}; autostart is the registration's live state, or
// the stored value when the query fails. Never fails.
Json settings_for_page(SettingsStore& store, platform::System& system);

// set_autostart: enables or disables the registration (its failure is the answer and
// nothing is saved), then saves the effective state (the query's answer, or `enabled` when
// the query fails) with autostartInitialized true, and answers it.
Result<bool> change_autostart(SettingsStore& store, platform::System& system, bool enabled);

// set_tray's saving step.
Status save_tray(SettingsStore& store, bool enabled);

// set_allowlist's validation and saving step; answers the list as stored.
Result<std::vector<std::string>> save_allowlist(SettingsStore& store,
                                                const std::vector<std::string>& executables);

// set_dock's validation and saving step: "right", "left" or "floating", exactly.
Result<DockMode> save_dock(SettingsStore& store, std::string_view mode);

// set_hotkey's saving step: the shortcut parser's message is the failure; otherwise the
// normalised text is saved as `hotkey` and the parsed shortcut answered.
Result<shortcut::Shortcut> save_hotkey(SettingsStore& store, std::string_view combo);

}  // namespace quorvel::settings

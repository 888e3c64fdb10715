#pragma once

#include "bridge/registry.h"
#include "platform/api/system.h"
#include "settings/session_vault.h"
#include "settings/settings_store.h"

namespace quorvel::settings {

// get_settings, set_autostart, prefs_load, prefs_save, session_get, session_set and
// session_delete. set_tray, set_allowlist, set_dock and set_hotkey are registered by the
// subsystems that carry out their effects, on top of the saving steps in settings_changes.h.
// Registers nothing unless all three parts are there (a desktop without system services).
void register_settings_commands(bridge::Registry& registry, SettingsStore* settings, SessionVault* session,
                                platform::System* desktop);

}  // namespace quorvel::settings

#pragma once

#include "app/services.h"
#include "bridge/registry.h"

namespace quorvel::settings {

// get_settings, set_autostart, prefs_load, prefs_save, session_get, session_set and
// session_delete. set_tray, set_allowlist, set_dock and set_hotkey are registered by the
// subsystems that carry out their effects, on top of the saving steps in settings_changes.h.
void register_settings_commands(bridge::Registry& registry, app::Services& services);

}  // namespace quorvel::settings

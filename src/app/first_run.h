#pragma once
// The first start's registration to start at sign-in: done once per settings file.

#include "platform/api/system.h"
#include "settings/settings_store.h"

namespace quorvel::app {

// When autostartInitialized is false: registers the program when autostart is on, then
// saves autostart as whether that worked (false when it was off) and autostartInitialized
// true. Failures of the registration and of the save leave a trace and are otherwise
// ignored; the page reads the live state through get_settings.
void first_run_registration(settings::SettingsStore& store, platform::System& system);

}  // namespace quorvel::app

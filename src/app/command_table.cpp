/*
 * Passes one registry through the subsystems so that each adds its own commands. They get plain
 * pointers into the services, which keep ownership. The about handlers hold on to the system
 * pointer after this returns, so the services must outlive the registered commands.
 */
#include "app/command_table.h"

#include "about/about_commands.h"
#include "badge/badge_commands.h"
#include "dock/docking.h"
#include "http_route/http_route.h"
#include "insert/clipboard_commands.h"
#include "insert/insert_commands.h"
#include "settings/settings_commands.h"
#include "shortcut/shortcut_commands.h"
#include "updater/update_commands.h"

namespace quorvel::app {

void register_commands(bridge::Registry& registry, Services& services) {
  platform::Platform& platform = services.platform;
  // The system may be null here; the about commands are registered all the same and refuse when
  // called.
  about::register_about_commands(registry, platform.system.get());
  insert::register_insert_commands(registry, services.insert_worker.get(), services.insert_state.get(),
                                   platform.desktop.get());
  insert::register_clipboard_commands(registry, services.clipboard.get());
  settings::register_settings_commands(registry, services.settings.get(), services.session_vault.get(),
                                       platform.system.get());
  shortcut::register_shortcut_commands(registry, services.settings.get(), services.shortcut.get());
  dock::register_dock_commands(registry, services.placement.get(), services.settings.get());
  badge::register_badge_commands(registry, services.insert_worker.get(), services.shortcut.get());
  http_route::add_http_route(registry, services.https.get(), http_route::AllowList::for_build());
  // The updater is passed by reference, so it must exist before this function runs.
  updater::register_update_commands(registry, *services.updater);
}

}  // namespace quorvel::app

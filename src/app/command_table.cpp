#include "app/command_table.h"

#include "about/about_commands.h"
#include "badge/badge_commands.h"
#include "dock/dock_services.h"
#include "http_route/http_route.h"
#include "insert/clipboard_commands.h"
#include "insert/insert_commands.h"
#include "settings/settings_commands.h"
#include "shortcut/shortcut_commands.h"
#include "updater/update_commands.h"

namespace quorvel::app {

void register_commands(bridge::Registry& registry, Services& services) {
  about::register_about_commands(registry, services);
  insert::register_insert_commands(registry, services);
  insert::register_clipboard_commands(registry, services);
  settings::register_settings_commands(registry, services);
  shortcut::register_shortcut_commands(registry, services);
  dock::register_dock_commands(registry, services);
  badge::register_badge_commands(registry, services);
  http_route::add_http_route(registry, services.https.get(), http_route::AllowList::for_build());
  updater::register_update_commands(registry, *services.updater);
}

}  // namespace quorvel::app

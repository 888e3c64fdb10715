#include "app/command_table.h"

#include "settings/settings_commands.h"

namespace quorvel::app {

void register_commands(bridge::Registry& registry, Services& services) {
  settings::register_settings_commands(registry, services);
}

}  // namespace quorvel::app

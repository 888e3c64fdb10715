#include "app/command_table.h"

#include "insert/insert_commands.h"

namespace quorvel::app {

void register_commands(bridge::Registry& registry, Services& services) {
  insert::register_insert_commands(registry, services);
}

}  // namespace quorvel::app

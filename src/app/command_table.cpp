#include "app/command_table.h"

namespace quorvel::app {

void register_commands(bridge::Registry& registry, Services& services) {
  (void)registry;
  (void)services;
}

}  // namespace quorvel::app

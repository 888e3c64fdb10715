#pragma once

#include "app/services.h"
#include "bridge/registry.h"

namespace quorvel::app {

// Registers every command the program answers. Each subsystem registers its own.
void register_commands(bridge::Registry& registry, Services& services);

}  // namespace quorvel::app

#pragma once
// The command table: every command the page can call, each registered by the subsystem
// that answers it, with the parts of the started services it uses. set_tray is the
// lifecycle's (tray.h) and test_result's live form the test seam's (test_seam.h).

#include "app/services.h"
#include "bridge/registry.h"

namespace quorvel::app {

void register_commands(bridge::Registry& registry, Services& services);

}  // namespace quorvel::app

#pragma once
// check_for_update (async) and restart_to_update (UI thread).

#include "bridge/registry.h"
#include "updater/updater.h"

namespace quorvel::updater {

void register_update_commands(bridge::Registry& registry, Updater& updater);

}  // namespace quorvel::updater

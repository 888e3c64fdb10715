#pragma once
// The insertion engine's commands: get_target, insert and window_title.

#include "app/services.h"
#include "bridge/registry.h"

namespace quorvel::insert {

void register_insert_commands(bridge::Registry& registry, app::Services& services);

}  // namespace quorvel::insert

#pragma once
// The insertion engine's commands: get_target, insert and window_title.

#include "bridge/registry.h"
#include "insert/shared_insert_state.h"
#include "insert/worker.h"
#include "platform/api/desktop.h"

namespace quorvel::insert {

// Each part may be null (a desktop without it): get_target then answers no field, insert
// answers changed, and window_title answers null.
void register_insert_commands(bridge::Registry& registry, InsertWorker* worker, const SharedInsertState* state,
                              platform::Desktop* desktop);

}  // namespace quorvel::insert

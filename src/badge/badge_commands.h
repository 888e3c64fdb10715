#pragma once
// The badge's place in the command table.

#include "bridge/registry.h"
#include "insert/worker.h"
#include "shortcut/service.h"

namespace quorvel::badge {

// show_badge: the anchor comes from the insertion worker, the badge goes to the shortcut
// thread. On a desktop without a shortcut thread the badge is dropped, as one whose window
// cannot be created is; the command still answers null. Either may be null.
void register_badge_commands(bridge::Registry& registry, insert::InsertWorker* worker,
                             shortcut::ShortcutService* shortcut_thread);

}  // namespace quorvel::badge

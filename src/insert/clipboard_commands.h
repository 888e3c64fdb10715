#pragma once
// copy_text and clear_clipboard: the page's own use of the clipboard service, for texts the
// user pastes by hand.

#include "app/services.h"
#include "bridge/registry.h"

namespace quorvel::insert {

void register_clipboard_commands(bridge::Registry& registry, app::Services& services);

// The shutdown cleanup's part: stops the clearing timer, then empties the clipboard if it
// still holds the text this program put there last.
void shutdown_clipboard(app::Services& services);

}  // namespace quorvel::insert

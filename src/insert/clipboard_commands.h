#pragma once
// copy_text and clear_clipboard: the page's own use of the clipboard service, for texts the
// user pastes by hand.

#include "bridge/registry.h"
#include "insert/clipboard_service.h"

namespace quorvel::insert {

// `clipboard` is null on a desktop without a clipboard: copy_text then answers false and
// clear_clipboard has nothing to clear.
void register_clipboard_commands(bridge::Registry& registry, ClipboardService* clipboard);

// The shutdown cleanup's part: stops the clearing timer, then empties the clipboard if it
// still holds the text this program put there last. Nothing without a clipboard.
void shutdown_clipboard(ClipboardService* clipboard);

}  // namespace quorvel::insert

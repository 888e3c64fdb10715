#pragma once
// Saving the user's clipboard before our text replaces it: the common text, rich text and
// image formats and the history markers, within a 16 MiB budget.

#include <cstddef>

#include "insert/clipboard_service.h"

namespace quorvel::insert {

// Limit of one entry and of all entries together.
inline constexpr std::size_t kSnapshotLimitBytes = 16u * 1024u * 1024u;

// Reads the formats worth keeping, in the desktop's order, from a clipboard the caller has
// open. Formats that are missing, empty, unreadable or too large are left out, and so is a
// format the desktop makes from one saved before it (Windows' DIB from the V5 bitmap).
ClipboardSnapshot read_snapshot(platform::Clipboard& clipboard);

}  // namespace quorvel::insert

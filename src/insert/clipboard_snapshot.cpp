/*
 * Copies the wanted clipboard formats into memory one by one, skipping those that cannot be kept
 * without giving up on the rest.
 */
#include "insert/clipboard_snapshot.h"

#include <algorithm>
#include <optional>
#include <string>

namespace quorvel::insert {

ClipboardSnapshot read_snapshot(platform::Clipboard& clipboard) {
  ClipboardSnapshot snapshot;
  std::size_t total = 0;
  for (const platform::SavedFormat& wanted : clipboard.saved_formats()) {
    const platform::ClipboardFormat format = wanted.format;
    if (format == 0 || !clipboard.is_format_available(format)) continue;
    if (wanted.unless_saved != 0 && std::ranges::any_of(snapshot, [&](const ClipboardEntry& entry) {
          return entry.format == wanted.unless_saved;
        })) {
      continue;
    }
    // The size is asked first so that an oversized entry is never fetched.
    const std::optional<std::size_t> size = clipboard.data_size(format);
    if (!size || *size == 0 || *size > kSnapshotLimitBytes) continue;
    std::optional<std::string> bytes = clipboard.get_data(format);
    if (!bytes || bytes->empty()) continue;
    // An entry over the budget is skipped, not the end of the loop: after 10 MiB, one of 8 is left
    // out but a later 4 still fits.
    if (total + bytes->size() > kSnapshotLimitBytes) continue;
    total += bytes->size();
    snapshot.push_back({format, std::move(*bytes)});
  }
  return snapshot;
}

}  // namespace quorvel::insert

#pragma once
// The clipboard and keyboard steps of one paste: save the user's clipboard and place our
// text, wait for the shortcut's keys to be let go, send Ctrl+V, and afterwards give the
// user's clipboard back or leave our text there for them. Every decision that depends on
// the clipboard compares sequence numbers, so content another program put there is never
// overwritten.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "insert/clipboard_service.h"
#include "insert/place_result.h"
#include "platform/api/clock.h"
#include "platform/api/desktop.h"

namespace quorvel::insert {

inline constexpr std::uint32_t kReleaseKeysWaitMs = 500;
inline constexpr std::uint32_t kReleaseKeysPollMs = 5;
inline constexpr std::uint32_t kCtrlVInputs = 4;
// How long after the paste a target that cannot be read back is given before the clipboard
// is judged: a field, and an opaque surface such as a remote session (which fetches late).
inline constexpr std::uint32_t kUnreadableSettleMs = 500;
inline constexpr std::uint32_t kOpaqueSettleMs = 600;

struct Placement {
  PlaceResult status = PlaceResult::CouldNotOpen;
  std::uint32_t sequence = 0;  // the clipboard's sequence number right after placing
  ClipboardSnapshot snapshot;  // what the user had; empty when it was our own earlier text
};

// Opens the clipboard, saves what the user has there (not text this program placed earlier:
// that is dropped), closes it, and places `prepared`.
Placement snapshot_and_place(ClipboardService& clipboard, std::u16string_view prepared);

// True once none of `keys` is down (checked in order, every 5 ms); false when one is still
// down after 500 ms. An empty list is released at once.
bool wait_for_release_keys(platform::Desktop& desktop, platform::Clock& clock,
                           std::span<const std::uint16_t> keys);

// Ctrl down, V down, V up, Ctrl up in one go; true only when all four went in.
bool inject_ctrl_v(platform::Desktop& desktop);

// Gives the user's clipboard back if it still holds our placed text; if that cannot be done,
// our text stays and is cleared in 120 s. Content another program put there is left alone.
void restore(ClipboardService& clipboard, const ClipboardSnapshot& snapshot, std::uint32_t placed_sequence);

// Leaves the prepared text on the clipboard for the user (placing it again when another
// program replaced it) and clears it in 120 s. True when the text is there.
bool leave_copied_finish(ClipboardService& clipboard, std::u16string_view prepared,
                         std::uint32_t placed_sequence);

// After a placed text, when the insert stops before or at Ctrl+V: leave the text for the
// user when asked to, otherwise restore. True when the text was left.
bool failed_finish(ClipboardService& clipboard, bool copy_on_fail, std::u16string_view prepared,
                   std::uint32_t placed_sequence, const ClipboardSnapshot& snapshot);

// Sleeps until `settle_ms` after the paste moment `paste_at_ms` (no wait when that has
// passed), then tells whether another program replaced our placed text meanwhile.
bool clipboard_changed_after_settle(ClipboardService& clipboard, platform::Clock& clock,
                                    std::uint64_t paste_at_ms, std::uint32_t settle_ms,
                                    std::uint32_t placed_sequence);

}  // namespace quorvel::insert

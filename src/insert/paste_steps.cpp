#include "insert/paste_steps.h"

#include "insert/clipboard_snapshot.h"

namespace quorvel::insert {

Placement snapshot_and_place(ClipboardService& clipboard, std::u16string_view prepared) {
  Placement placement;
  if (!clipboard.open()) return placement;

  const std::uint32_t mark = clipboard.own_mark();
  if (mark == 0 || mark != clipboard.sequence_number()) {
    placement.snapshot = read_snapshot(clipboard.clipboard());
  }
  // Our own earlier text is not the user's: it is not saved, so it does not come back.
  clipboard.close();

  const ClipboardService::PlacedText placed = clipboard.place(prepared);
  if (!placed.sequence) {
    // Placing emptied the clipboard before it failed: the user's content goes back at once.
    // When it never got that far the user's content is still whole, and writing the
    // snapshot over it would only lose the formats a snapshot does not keep.
    if (placed.clipboard_touched) (void)clipboard.write_back(placement.snapshot, std::nullopt);
    placement.status = PlaceResult::CouldNotPlace;
    return placement;
  }
  placement.status = PlaceResult::Placed;
  placement.sequence = *placed.sequence;
  return placement;
}

bool wait_for_release_keys(platform::Desktop& desktop, platform::Clock& clock,
                           std::span<const std::uint16_t> keys) {
  const std::uint64_t start = clock.now_ms();
  for (;;) {
    bool held = false;
    for (std::uint16_t key : keys) {
      if (desktop.is_key_down(key)) {
        held = true;
        break;
      }
    }
    if (!held) return true;
    if (clock.now_ms() - start >= kReleaseKeysWaitMs) return false;
    clock.sleep_ms(kReleaseKeysPollMs);
  }
}

bool inject_ctrl_v(platform::Desktop& desktop) { return desktop.send_ctrl_v() == kCtrlVInputs; }

void restore(ClipboardService& clipboard, const ClipboardSnapshot& snapshot, std::uint32_t placed_sequence) {
  if (clipboard.sequence_number() != placed_sequence) return;  // someone else's content now
  if (clipboard.write_back(snapshot, placed_sequence)) return;
  if (clipboard.sequence_number() == placed_sequence) clipboard.keep_placed_text(placed_sequence);
}

bool leave_copied_finish(ClipboardService& clipboard, std::u16string_view prepared,
                         std::uint32_t placed_sequence) {
  std::uint32_t sequence = placed_sequence;
  if (clipboard.sequence_number() != placed_sequence) {
    const std::optional<std::uint32_t> placed = clipboard.place_text(prepared);
    if (!placed) return false;
    sequence = *placed;
  }
  clipboard.keep_placed_text(sequence);
  return true;
}

bool failed_finish(ClipboardService& clipboard, bool copy_on_fail, std::u16string_view prepared,
                   std::uint32_t placed_sequence, const ClipboardSnapshot& snapshot) {
  if (copy_on_fail) return leave_copied_finish(clipboard, prepared, placed_sequence);
  restore(clipboard, snapshot, placed_sequence);
  return false;
}

bool clipboard_changed_after_settle(ClipboardService& clipboard, platform::Clock& clock,
                                    std::uint64_t paste_at_ms, std::uint32_t settle_ms,
                                    std::uint32_t placed_sequence) {
  const std::uint64_t deadline = paste_at_ms + settle_ms;
  const std::uint64_t now = clock.now_ms();
  if (now < deadline) clock.sleep_ms(static_cast<std::uint32_t>(deadline - now));
  return clipboard.sequence_number() != placed_sequence;
}

}  // namespace quorvel::insert

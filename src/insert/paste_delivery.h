#pragma once
// What one insert needs of paste delivery, field verification and the clipboard service,
// as the insert steps call it. The steps decide the order and the statuses; an
// implementation does each step and keeps the job's own data (prepared text, the user's
// clipboard snapshot, the placed text's sequence number, the before-reading).

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "insert/place_result.h"
#include "insert/target_probe.h"
#include "verify/verdict.h"

namespace quorvel::insert {

class PasteJob {
 public:
  virtual ~PasteJob() = default;

  // Shapes the request's text for a multi-line or single-line field and keeps it.
  virtual void prepare(std::string_view text, bool multi_line) = 0;
  // Reads the field through the inspection when its key is `key`; false when unreadable.
  virtual bool take_before_reading(const Inspection& current, std::string_view key) = 0;
  // Opens the clipboard, saves the user's content, places the prepared text.
  virtual PlaceResult snapshot_and_place() = 0;
  // True when none of the keys is down, within 500 ms.
  virtual bool wait_for_release_keys(const std::vector<std::uint16_t>& keys) = 0;
  // The clipboard's sequence number is still the one read after placing.
  virtual bool clipboard_holds_placed_text() = 0;
  // Ctrl+V into whatever has the keyboard focus; false when it could not be injected.
  virtual bool inject_ctrl_v() = 0;
  // Reads the field back after the paste (made at `paste_instant_ms` on the clock) and
  // judges it against the before-reading and the prepared text.
  virtual verify::Verdict read_back_and_verify(const Inspection& current, std::string_view key,
                                               std::uint64_t paste_instant_ms) = 0;

  // The finishing rules: give the user's clipboard back (or leave our text when that is
  // not safe); a failed finish; leave the prepared text for the user. The last two answer
  // whether the text is left on the clipboard.
  virtual void restore() = 0;
  virtual bool failed_finish(bool copy_on_fail) = 0;
  virtual bool leave_copied_finish() = 0;
  // Leaves the placed text where it is and clears it after 120 s if it is still ours.
  virtual void keep_placed_text() = 0;
};

class PasteDelivery {
 public:
  virtual ~PasteDelivery() = default;
  virtual std::unique_ptr<PasteJob> begin() = 0;
  // The clipboard service's copy: places the text and clears it after 120 s if still ours.
  virtual bool copy_text(std::string_view text) = 0;
};

}  // namespace quorvel::insert

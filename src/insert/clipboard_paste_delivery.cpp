/*
 * Carries out one paste as a job whose steps share state: the prepared text, the reading taken
 * before the paste, and the placement with its snapshot and sequence number. prepare has to run
 * before snapshot_and_place, and take_before_reading before the paste, because later steps compare
 * against what these stored. The steps that restore, finish or keep the clipboard do nothing
 * unless the placement succeeded.
 */
#include "insert/clipboard_paste_delivery.h"

#include <optional>
#include <string>

#include "common/utf8.h"
#include "insert/paste_steps.h"
#include "insert/text_prep.h"
#include "verify/field_reader.h"
#include "verify/verdict.h"

namespace quorvel::insert {
namespace {

// The result borrows the element's raw pointer, so the inspection must outlive every read made
// through it.
verify::FieldSource field_source(const Inspection& inspection) {
  return {inspection.target.key, inspection.element.get(), inspection.read_method,
          inspection.field_window};
}

class ClipboardPasteJob final : public PasteJob {
 public:
  ClipboardPasteJob(platform::Desktop& desktop, platform::Clock& clock, ClipboardService& clipboard)
      : desktop_(desktop), clock_(clock), clipboard_(clipboard) {}

  void prepare(std::string_view text, bool multi_line) override {
    prepared_ = prepare_for_field(utf8::to_utf16(text), multi_line);
  }

  bool take_before_reading(const Inspection& current, std::string_view key) override {
    const verify::FieldSource source = field_source(current);
    before_ = verify::read_field(desktop_, &source, key);
    return before_.has_value();
  }

  PlaceResult snapshot_and_place() override {
    // The insert:: prefix is needed here and in the methods below: inside the class, the member of
    // the same name hides the free function.
    placement_ = insert::snapshot_and_place(clipboard_, prepared_);
    return placement_.status;
  }

  bool wait_for_release_keys(const std::vector<std::uint16_t>& keys) override {
    return insert::wait_for_release_keys(desktop_, clock_, keys);
  }

  bool clipboard_holds_placed_text() override {
    // An equal sequence number means the clipboard has not changed since the text was placed.
    return placed() && clipboard_.sequence_number() == placement_.sequence;
  }

  bool inject_ctrl_v() override { return insert::inject_ctrl_v(desktop_); }

  verify::Verdict read_back_and_verify(const Inspection& current, std::string_view key,
                                       std::uint64_t paste_instant_ms) override {
    // With no earlier reading there is nothing to compare with, so the verdict stays open.
    if (!before_) return verify::Verdict::Indeterminate;
    const verify::FieldSource source = field_source(current);
    // The lambda lets read_back take fresh readings of the same field. The last one is judged
    // against the earlier reading and the prepared text, not the text as first received.
    const std::u16string after = verify::read_back(
        clock_, [&] { return verify::read_field(desktop_, &source, key); }, before_->text, paste_instant_ms);
    return verify::verify(*before_, after, prepared_);
  }

  void restore() override {
    if (placed()) insert::restore(clipboard_, placement_.snapshot, placement_.sequence);
  }

  bool failed_finish(bool copy_on_fail) override {
    if (!placed()) return false;
    return insert::failed_finish(clipboard_, copy_on_fail, prepared_, placement_.sequence, placement_.snapshot);
  }

  bool leave_copied_finish() override {
    if (!placed()) return false;
    return insert::leave_copied_finish(clipboard_, prepared_, placement_.sequence);
  }

  void keep_placed_text() override {
    // The snapshot goes along so that the timed clearing writes the user's content back instead of
    // leaving the clipboard empty.
    if (placed()) clipboard_.keep_placed_text(placement_.sequence, placement_.snapshot);
  }

 private:
  bool placed() const { return placement_.status == PlaceResult::Placed; }

  platform::Desktop& desktop_;
  platform::Clock& clock_;
  ClipboardService& clipboard_;
  std::u16string prepared_;
  verify::MaybeReading before_;
  Placement placement_;
};

}  // namespace

std::unique_ptr<PasteJob> ClipboardPasteDelivery::begin() {
  // A new job for each insert keeps readings and placements from carrying over to the next.
  return std::make_unique<ClipboardPasteJob>(desktop_, clock_, clipboard_);
}

bool ClipboardPasteDelivery::copy_text(std::string_view text) {
  return clipboard_.copy_text(utf8::to_utf16(text));
}

}  // namespace quorvel::insert

#include "insert/insert_steps.h"

#include "insert/target_resolution.h"

namespace quorvel::insert {
namespace {

class InsertRun {
 public:
  InsertRun(InsertContext context, const InsertOrder& order, std::optional<Inspection>& current)
      : c_(context), order_(order), current_(current) {}

  InsertOutcome run() {
    // 1. What the shortcut thread and the focus watcher left us.
    const auto release_keys = c_.state.release_keys();
    const auto latest = c_.state.latest_target();

    // 2. From inside the panel, an opaque program cannot be pasted into blindly.
    const auto top = foreground_top_level(c_.desktop);
    const bool panel_in_front = top && top->process == c_.desktop.current_process_id();
    if (panel_in_front && latest && latest->target_class == TargetClass::Opaque) {
      return finish_early(InsertStatus::Opaque);
    }

    // 3. and 4. The target, and the gates on its class and key.
    const TargetInfo target = resolve_target({c_.desktop, c_.automation, c_.clock}, latest,
                                             /*refocus=*/true, current_);
    switch (target.target_class) {
      case TargetClass::Elevated:
        return finish_early(InsertStatus::Elevated);
      case TargetClass::NoField:
      case TargetClass::ReadOnly:
      case TargetClass::Disabled:
      case TargetClass::Password:
      case TargetClass::Stale:
        return finish_early(InsertStatus::NoField);
      case TargetClass::Opaque:
        // A blind paste only when the user pressed the shortcut inside that program.
        if (!order_.from_shortcut || panel_in_front) return finish_early(InsertStatus::Opaque);
        break;
      case TargetClass::Field:
        break;
    }
    if (target.key != order_.expect_key) return finish_early(InsertStatus::Changed);

    // 5. and 6. Shape the text, read the field before touching the clipboard.
    if (!c_.delivery) return {InsertStatus::Changed, false, false};  // no clipboard to paste with
    job_ = c_.delivery->begin();
    job_->prepare(order_.text, target.multi_line);
    const bool has_before =
        target.readable && current_ && job_->take_before_reading(*current_, target.key);

    // 7. The user's clipboard is saved and our text placed.
    switch (job_->snapshot_and_place()) {
      case PlaceResult::CouldNotOpen:
      case PlaceResult::CouldNotPlace:
        return {InsertStatus::Changed, false, false};
      case PlaceResult::Placed:
        break;
    }

    // 8. Ctrl+V while the shortcut's Shift or Alt is still down would not paste.
    if (order_.from_shortcut && !job_->wait_for_release_keys(release_keys)) {
      return failed_finish(InsertStatus::KeysHeld);
    }

    // 9. Nothing may have moved between the checks above and the keystroke.
    const auto front = foreground_top_level(c_.desktop);
    if (!front || front->root != target.hwnd) {
      return failed_finish(InsertStatus::Changed);
    }
    current_ = inspect(c_.desktop, c_.automation);
    if (current_->target.key != target.key) return failed_finish(InsertStatus::Changed);
    if (!job_->clipboard_holds_placed_text()) return failed_finish(InsertStatus::Changed);
    if (!job_->inject_ctrl_v()) return failed_finish(InsertStatus::Rejected);

    // 10. The paste time; the settles and the read-back count from it.
    paste_instant_ = c_.clock.now_ms();

    // 11. A target we cannot read back: give it time, then judge only the clipboard.
    if (!has_before) {
      if (target.target_class == TargetClass::Opaque) {
        // A remote session fetches the clipboard late; writing the snapshot back now could
        // make it paste the user's old content instead.
        wait_after_paste(kOpaqueSettleMs);
        InsertOutcome outcome{InsertStatus::Unverified, false, false};
        if (job_->clipboard_holds_placed_text()) {
          job_->keep_placed_text();
        } else {
          outcome.clipboard_changed = true;
        }
        return outcome;
      }
      return unverified_with_restore();
    }

    // 12. Read back and judge.
    switch (job_->read_back_and_verify(*current_, target.key, paste_instant_)) {
      case verify::Verdict::Inserted:
        job_->restore();
        return {InsertStatus::Inserted, false, false};
      case verify::Verdict::Partial:
        job_->restore();
        return {InsertStatus::Partial, false, false};
      case verify::Verdict::Unchanged:
        return {InsertStatus::Rejected, job_->leave_copied_finish(), false};
      case verify::Verdict::Indeterminate:
        return unverified_with_restore();
      case verify::Verdict::Foreign:
        return {InsertStatus::Foreign, job_->leave_copied_finish(), false};
    }
    return unverified_with_restore();
  }

 private:
  // Before anything was placed: nothing to restore, the request's own text to copy.
  InsertOutcome finish_early(InsertStatus status) {
    const bool copied = order_.copy_on_fail && c_.delivery && c_.delivery->copy_text(order_.text);
    return {status, copied, false};
  }

  InsertOutcome failed_finish(InsertStatus status) {
    return {status, job_->failed_finish(order_.copy_on_fail), false};
  }

  InsertOutcome unverified_with_restore() {
    wait_after_paste(kUnreadableSettleMs);
    InsertOutcome outcome{InsertStatus::Unverified, false, false};
    outcome.clipboard_changed = !job_->clipboard_holds_placed_text();
    job_->restore();
    return outcome;
  }

  void wait_after_paste(std::uint32_t ms) {
    const std::uint64_t deadline = paste_instant_ + ms;
    const std::uint64_t now = c_.clock.now_ms();
    if (now < deadline) c_.clock.sleep_ms(static_cast<std::uint32_t>(deadline - now));
  }

  InsertContext c_;
  const InsertOrder& order_;
  std::optional<Inspection>& current_;
  std::unique_ptr<PasteJob> job_;
  std::uint64_t paste_instant_ = 0;
};

}  // namespace

InsertOutcome run_insert(InsertContext context, const InsertOrder& order,
                         std::optional<Inspection>& current) {
  return InsertRun(context, order, current).run();
}

}  // namespace quorvel::insert

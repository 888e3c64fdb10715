#include "insert/clipboard_service.h"

#include "common/clipboard_text.h"

namespace quorvel::insert {

ClipboardService::ClipboardService(platform::Clipboard& clipboard, platform::Clock& clock)
    : clipboard_(clipboard), clock_(clock) {}

ClipboardService::~ClipboardService() { stop_clearing(); }

void ClipboardService::set_owner_window(platform::WindowHandle owner) { owner_.store(owner); }

bool ClipboardService::open() {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    if (clipboard_.open(owner_.load())) return true;
    clock_.sleep_ms(kOpenRetryMs);
  }
  return false;
}

void ClipboardService::close() { clipboard_.close(); }

std::uint32_t ClipboardService::sequence_number() { return clipboard_.sequence_number(); }

ClipboardService::PlacedText ClipboardService::place(std::u16string_view text) {
  const std::vector<ClipboardEntry> markers = clipboard_.history_markers();
  const std::string bytes = clipboard_text::encode(text);
  PlacedText result;
  if (!open()) return result;
  if (!clipboard_.empty()) {
    close();
    return result;
  }
  result.clipboard_touched = true;
  // The markers go first so that no history or monitor sees the text unmarked.
  for (const ClipboardEntry& marker : markers) (void)clipboard_.set_data(marker.format, marker.bytes);
  if (!clipboard_.set_data(platform::kCfUnicodeText, bytes)) {
    close();
    return result;
  }
  close();
  result.sequence = clipboard_.sequence_number();
  own_mark_.exchange(*result.sequence);
  return result;
}

void ClipboardService::keep_placed_text(std::uint32_t sequence) {
  own_mark_.store(sequence);
  schedule_clear(sequence, std::nullopt);
}

void ClipboardService::keep_placed_text(std::uint32_t sequence, ClipboardSnapshot user_content) {
  own_mark_.store(sequence);
  schedule_clear(sequence, std::move(user_content));
}

bool ClipboardService::copy_text(std::u16string_view text) {
  const std::optional<std::uint32_t> sequence = place_text(text);
  if (!sequence) return false;
  keep_placed_text(*sequence);
  return true;
}

void ClipboardService::clear_if_still_ours(std::uint32_t sequence) {
  if (sequence == 0 || sequence != clipboard_.sequence_number()) return;
  if (!open()) return;
  // Checked again with the clipboard open: another program may have copied in between.
  if (clipboard_.sequence_number() == sequence) {
    (void)clipboard_.empty();
    std::uint32_t expected = sequence;
    own_mark_.compare_exchange_strong(expected, 0);
  }
  close();
}

void ClipboardService::clear_own_text() { clear_if_still_ours(own_mark_.load()); }

bool ClipboardService::write_back(const ClipboardSnapshot& snapshot,
                                  std::optional<std::uint32_t> only_if_sequence) {
  if (!open()) return false;
  if (only_if_sequence && *only_if_sequence != clipboard_.sequence_number()) {
    close();
    return false;
  }
  if (!clipboard_.empty()) {
    close();
    return false;
  }
  for (const ClipboardEntry& entry : snapshot) (void)clipboard_.set_data(entry.format, entry.bytes);
  own_mark_.store(0);
  close();
  return true;
}

void ClipboardService::schedule_clear(std::uint32_t sequence, std::optional<ClipboardSnapshot> user_content) {
  std::lock_guard lock(pending_mutex_);
  if (clearing_stopped_) return;
  // Earlier texts were replaced by this one, so their clearings will find another sequence
  // number: the user content they hold can go now, which keeps at most one snapshot alive.
  for (PendingClear& earlier : pending_) earlier.user_content.reset();
  pending_.push_back({clock_.now_ms() + kClearAfterMs, sequence, std::move(user_content)});
  if (!timer_.joinable()) {
    timer_ = std::jthread([this](std::stop_token stop) { run_clearing(stop); });
  }
  pending_changed_.notify_all();
}

void ClipboardService::run_clearing(std::stop_token stop) {
  for (;;) {
    std::uint64_t deadline_ms = 0;
    std::uint32_t sequence = 0;
    {
      std::unique_lock lock(pending_mutex_);
      // Woken by stop_clearing through its flag, not by the stop token: see Clock::wait_until_ms.
      pending_changed_.wait(lock, [this] { return clearing_stopped_ || !pending_.empty(); });
      if (clearing_stopped_) return;
      deadline_ms = pending_.front().deadline_ms;
      sequence = pending_.front().sequence;
    }
    // The lock is not held across the wait: new texts can be kept meanwhile, and they
    // always fall due later than this one.
    if (!clock_.wait_until_ms(deadline_ms, stop)) return;
    std::optional<ClipboardSnapshot> user_content;
    {
      std::lock_guard lock(pending_mutex_);
      if (clearing_stopped_ || pending_.empty()) return;
      user_content = std::move(pending_.front().user_content);
    }
    if (user_content) {
      // write_back checks the sequence number with the clipboard open, as clearing does.
      (void)write_back(*user_content, sequence);
    } else {
      clear_if_still_ours(sequence);
    }
    {
      std::lock_guard lock(pending_mutex_);
      if (clearing_stopped_ || pending_.empty()) return;
      pending_.pop_front();
    }
  }
}

std::size_t ClipboardService::pending_clearings() {
  std::lock_guard lock(pending_mutex_);
  return pending_.size();
}

void ClipboardService::stop_clearing() {
  std::jthread timer;
  {
    std::lock_guard lock(pending_mutex_);
    clearing_stopped_ = true;
    pending_.clear();
    timer = std::move(timer_);
  }
  pending_changed_.notify_all();
  if (timer.joinable()) {
    timer.request_stop();
    timer.join();
  }
}

}  // namespace quorvel::insert

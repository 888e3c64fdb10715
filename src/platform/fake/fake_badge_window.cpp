/*
 * Answers text measurements from a fixed metric and keeps a record of what callers asked the badge
 * window to do. The window, timer and measurement calls all write into one BadgeWindowRecord under
 * one mutex, and record() hands out a copy of it. Showing and starting the timer do nothing until
 * ensure_created has succeeded. Time passes only through elapse, which fires the handler on the
 * calling thread with the mutex released.
 */
#include "platform/fake/fake_badge_window.h"

#include <algorithm>
#include <cstdint>

namespace quorvel::platform::fake {
namespace {

// Unicode scalar values in valid UTF-8; a stray byte counts as one character.
std::int64_t count_characters(std::string_view text) {
  std::int64_t count = 0;
  for (unsigned char byte : text) {
    if ((byte & 0xC0) != 0x80) ++count;
  }
  return count;
}

// Integer round-up: 30 units at font height 15 give (450 + 11) / 12 = 38, where the exact value is
// 37.5. The product stays in 64 bits and is capped before narrowing, so a very long text cannot
// wrap negative.
std::int32_t scaled_up(std::int64_t units, std::int32_t font_height) {
  // units are pixels at the 12-pixel font; rounded up so nothing drawn is cut off.
  const std::int64_t scaled =
      (units * font_height + kFakeMetricFontHeight - 1) / kFakeMetricFontHeight;
  return static_cast<std::int32_t>(std::min<std::int64_t>(scaled, INT32_MAX));
}

}  // namespace

TextExtent fake_text_extent(std::string_view text, std::int32_t wrap_width,
                            std::int32_t font_height, FontWeight weight) {
  const std::int32_t per_char =
      weight == FontWeight::Semibold ? kFakeCharWidthSemibold : kFakeCharWidthNormal;
  auto width_of = [&](std::int64_t chars) { return scaled_up(chars * per_char, font_height); };

  // Greedy word wrap at spaces: a row takes words while they fit; a word wider than the
  // wrap width stands alone on its row, unbroken.
  std::vector<std::int64_t> words;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = text.find(' ', start);
    // On the last word space is npos, and substr cuts the huge count to the end of the text.
    // Consecutive spaces yield empty words, so "a  b" still joins to 4 characters.
    words.push_back(count_characters(text.substr(start, space - start)));
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  std::int32_t widest = 0;
  std::int32_t rows = 0;
  std::int64_t row_chars = -1;  // -1: the row is empty
  for (const auto word : words) {
    const std::int64_t joined = row_chars < 0 ? word : row_chars + 1 + word;
    // The row_chars test lets an empty row take any word. With wrap width 40 at font 12, "aaaa
    // bbb" would need 48, so it becomes rows of 24 and 18 and the extent is 24 by 32.
    if (row_chars >= 0 && width_of(joined) > wrap_width) {
      widest = std::max(widest, width_of(row_chars));
      ++rows;
      row_chars = word;
    } else {
      row_chars = joined;
    }
  }
  // The last row is still open here. Even empty text gave one word of length 0, so row_chars is
  // never -1 and there is at least one row.
  widest = std::max(widest, width_of(row_chars));
  ++rows;
  return TextExtent{widest, scaled_up(std::int64_t{rows} * kFakeLineHeight, font_height)};
}

void FakeBadgeWindow::set_creation_fails(bool fails) {
  std::lock_guard lock(mutex_);
  creation_fails_ = fails;
}

// With a period of 100, elapse(250) fires at 100 and 200 and leaves 50 remaining. Time left over
// once the timer is stopped is dropped.
void FakeBadgeWindow::elapse(std::uint32_t ms) {
  for (;;) {
    std::function<void()> handler;
    {
      std::lock_guard lock(mutex_);
      if (!record_.timer_running || ms < record_.timer_remaining) {
        if (record_.timer_running) record_.timer_remaining -= ms;
        return;
      }
      ms -= record_.timer_remaining;
      // Fired: the period starts again until someone kills the timer.
      record_.timer_remaining = std::max<std::uint32_t>(record_.timer_ms, 1);
      handler = timer_handler_;
    }
    // Called without the mutex because a handler may hide the window or restart or kill the timer,
    // which all lock it. The next round reads the timer afresh and so honours such a change.
    if (handler) handler();
  }
}

BadgeWindowRecord FakeBadgeWindow::record() const {
  std::lock_guard lock(mutex_);
  return record_;
}

bool FakeBadgeWindow::ensure_created(std::uint8_t opacity) {
  std::lock_guard lock(mutex_);
  if (created_) return true;
  // A failure leaves created_ false, so a later call tries again. Opacity is taken only by the
  // call that creates the window.
  if (creation_fails_) {
    ++record_.failed_creations;
    return false;
  }
  created_ = true;
  ++record_.creations;
  record_.opacity = opacity;
  return true;
}

TextExtent FakeBadgeWindow::measure_line(std::string_view text, std::int32_t wrap_width,
                                         std::int32_t font_height, FontWeight weight) {
  std::lock_guard lock(mutex_);
  record_.measurements.push_back({std::string(text), wrap_width, font_height, weight});
  return fake_text_extent(text, wrap_width, font_height, weight);
}

void FakeBadgeWindow::show(const Rect& bounds, std::int32_t corner, const BadgeContent& content) {
  std::lock_guard lock(mutex_);
  if (!created_) return;
  ++record_.shows;
  record_.visible = true;
  record_.bounds = bounds;
  record_.region = Rect{0, 0, bounds.width() + 1, bounds.height() + 1};
  record_.corner = corner;
  record_.content = content;
}

void FakeBadgeWindow::hide() {
  std::lock_guard lock(mutex_);
  record_.visible = false;
}

void FakeBadgeWindow::restart_timer(std::uint32_t ms) {
  std::lock_guard lock(mutex_);
  if (!created_) return;
  record_.timer_running = true;
  record_.timer_ms = ms;
  // At least 1, so a period of 0 still uses up time in elapse instead of firing for ever; timer_ms
  // keeps the 0 as given.
  record_.timer_remaining = std::max<std::uint32_t>(ms, 1);
}

void FakeBadgeWindow::kill_timer() {
  std::lock_guard lock(mutex_);
  record_.timer_running = false;
  record_.timer_remaining = 0;
}

void FakeBadgeWindow::set_timer_handler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  timer_handler_ = std::move(handler);
}

}  // namespace quorvel::platform::fake

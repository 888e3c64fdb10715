#pragma once
// The badge window of the in-memory desktop: a fixed text metric (see README.md) and a
// record of what the badge last did, with its timer on the test's own time line.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/badge_window.h"

namespace quorvel::platform::fake {

// The text metric at a 12-pixel font, scaled by font height / 12.
inline constexpr std::int32_t kFakeCharWidthNormal = 6;
inline constexpr std::int32_t kFakeCharWidthSemibold = 7;
inline constexpr std::int32_t kFakeLineHeight = 16;
inline constexpr std::int32_t kFakeMetricFontHeight = 12;

// The fixed metric itself, usable without a window.
TextExtent fake_text_extent(std::string_view text, std::int32_t wrap_width,
                            std::int32_t font_height, FontWeight weight);

struct BadgeMeasurement {
  std::string text;
  std::int32_t wrap_width = 0;
  std::int32_t font_height = 0;
  FontWeight weight = FontWeight::Normal;
};

struct BadgeWindowRecord {
  int creations = 0;          // windows created (one for the program's life)
  int failed_creations = 0;
  std::uint8_t opacity = 0;
  bool visible = false;
  int shows = 0;
  Rect bounds;                // last position and size given by show
  Rect region;                // (0, 0, width + 1, height + 1)
  std::int32_t corner = 0;    // the region's corner ellipse
  BadgeContent content;       // what it paints
  bool timer_running = false;
  std::uint32_t timer_ms = 0;        // the period last set
  std::uint32_t timer_remaining = 0;  // until it fires, while running
  std::vector<BadgeMeasurement> measurements;  // every measurement, in order
};

class FakeBadgeWindow : public BadgeWindow {
 public:
  // Creation fails while this is set, as CreateWindowExW can.
  void set_creation_fails(bool fails);

  // Lets `ms` pass on the badge's thread: the timer fires (running its handler) each time
  // its period ends.
  void elapse(std::uint32_t ms);

  BadgeWindowRecord record() const;

  bool ensure_created(std::uint8_t opacity) override;
  TextExtent measure_line(std::string_view text, std::int32_t wrap_width,
                          std::int32_t font_height, FontWeight weight) override;
  void show(const Rect& bounds, std::int32_t corner, const BadgeContent& content) override;
  void hide() override;
  void restart_timer(std::uint32_t ms) override;
  void kill_timer() override;
  void set_timer_handler(std::function<void()> handler) override;

 private:
  mutable std::mutex mutex_;
  BadgeWindowRecord record_;
  bool created_ = false;
  bool creation_fails_ = false;
  std::function<void()> timer_handler_;
};

}  // namespace quorvel::platform::fake

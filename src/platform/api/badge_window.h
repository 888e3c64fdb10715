#pragma once
// The badge window: one small topmost popup that never takes the focus, lets every click
// through to the window below and has no taskbar button. It is created on the shortcut
// thread and used only there; its timer fires on that thread too, while it pumps messages.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/geometry.h"

namespace quorvel::platform {

enum class FontWeight : std::uint16_t { Normal = 400, Semibold = 600 };

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// The size of one measured line: width is the widest wrapped row (a single word longer than
// the wrap width is not broken), height is the rows' total height.
struct TextExtent {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const TextExtent&) const = default;
};

struct BadgeLine {
  std::string text;  // UTF-8, one paragraph; it may wrap when drawn
  FontWeight weight = FontWeight::Normal;
  bool operator==(const BadgeLine&) const = default;
};

// What the window paints: a solid fill and white lines, each in the badge font (the face of
// the desktop's UI, at `font_height` pixels of character height) with its weight, wrapped to
// the client width minus 2 * padding_x, from y = padding_top down, line_gap between lines.
// The caller gives every size, already at the monitor's dpi.
struct BadgeContent {
  std::vector<BadgeLine> lines;
  Rgb fill;
  std::int32_t font_height = 0;
  std::int32_t padding_x = 0;
  std::int32_t padding_top = 0;
  std::int32_t line_gap = 0;
  bool operator==(const BadgeContent&) const = default;
};

class BadgeWindow {
 public:
  virtual ~BadgeWindow() = default;

  // Creates the window once, layered with the given opacity (0-255). True when it exists,
  // at once when it already did; false when it cannot be created (a later call tries again).
  virtual bool ensure_created(std::uint8_t opacity) = 0;

  // Measures one line as the badge draws it: word-wrapped at `wrap_width` pixels, in the
  // badge font of `font_height` pixels with the given weight. Needs the window to exist.
  virtual TextExtent measure_line(std::string_view text, std::int32_t wrap_width,
                                  std::int32_t font_height, FontWeight weight) = 0;

  // Gives the window a rounded region from (0, 0) to (width + 1, height + 1) with a corner
  // ellipse of `corner` by `corner` pixels, moves it to `bounds` topmost without activating
  // it, shows it and repaints it with `content`. Failures are ignored.
  virtual void show(const Rect& bounds, std::int32_t corner, const BadgeContent& content) = 0;
  virtual void hide() = 0;

  // The window's one timer: start it again from now (a running one is replaced), or stop it.
  // When it fires, the handler runs on the window's thread; the timer keeps running until
  // it is killed.
  virtual void restart_timer(std::uint32_t ms) = 0;
  virtual void kill_timer() = 0;
  virtual void set_timer_handler(std::function<void()> handler) = 0;
};

}  // namespace quorvel::platform

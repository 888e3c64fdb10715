#pragma once
// Screen geometry shared by the platform interfaces: Windows-shaped integers, in physical
// pixels of the virtual screen.

#include <cstdint>

namespace quorvel::platform {

// A 64-bit window handle (an X window id on the Linux port); 0 means none. Signed, as the
// page and the target keys see it ("hwnd" and the keys are written in signed decimal).
using WindowHandle = std::int64_t;

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Point&) const = default;
};

// Left and top inside, right and bottom outside, as RECT.
struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  std::int32_t width() const { return right - left; }
  std::int32_t height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

}  // namespace quorvel::platform

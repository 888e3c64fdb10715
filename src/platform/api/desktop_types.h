#pragma once
// Identifiers and geometry shared by the desktop interfaces. They keep the Windows shapes
// (64-bit window handles, 32-bit process and thread ids, screen pixels) on every desktop.

#include <cstdint>

namespace quorvel::platform {

// A window handle as an integer (HWND); 0 means no window.
using WindowHandle = std::int64_t;
// A process identifier; 0 means none.
using ProcessId = std::uint32_t;
// A GUI thread identifier; 0 means none.
using ThreadId = std::uint32_t;

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Screen or client pixels, right and bottom exclusive (RECT).
struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t width() const { return right - left; }
  std::int32_t height() const { return bottom - top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace quorvel::platform

#pragma once
// Monitor lookup: a monitor's full rectangle, its work area (without the taskbar and the
// registered side bars) and its effective dpi.

#include <cstdint>

#include "platform/api/geometry.h"

namespace quorvel::platform {

inline constexpr std::uint32_t kDefaultDpi = 96;

struct MonitorInfo {
  Rect rect;
  Rect work_area;
  // Effective dpi; kDefaultDpi when the desktop cannot tell.
  std::uint32_t dpi = kDefaultDpi;
  bool operator==(const MonitorInfo&) const = default;
};

class Monitors {
 public:
  virtual ~Monitors() = default;
  // The monitor that holds the point, else the nearest one (MONITOR_DEFAULTTONEAREST).
  virtual MonitorInfo nearest_to_point(Point point) = 0;
  // The monitor that shares the largest area with the rectangle, else the nearest one.
  virtual MonitorInfo nearest_to_rect(const Rect& rect) = 0;
};

}  // namespace quorvel::platform

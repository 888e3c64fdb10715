#pragma once
// Monitors on Win32: MonitorFromPoint / MonitorFromRect (nearest), GetMonitorInfoW and the
// effective dpi from GetDpiForMonitor. Callable from any thread.

#include "platform/api/monitors.h"

namespace quorvel::platform::windows {

class WindowsMonitors final : public Monitors {
 public:
  MonitorInfo nearest_to_point(Point point) override;
  MonitorInfo nearest_to_rect(const Rect& rect) override;
};

}  // namespace quorvel::platform::windows

/*
 * Finds the monitor nearest to a point or rectangle and reports its bounds, work area and dpi
 * through info_of(), keeping no state between calls.
 */
#include "platform/windows/win_monitors.h"

#include <windows.h>
#include <shellscalingapi.h>

namespace quorvel::platform::windows {
namespace {

Rect rect_of(const RECT& rect) { return Rect{rect.left, rect.top, rect.right, rect.bottom}; }

MonitorInfo info_of(HMONITOR monitor) {
  MonitorInfo info;
  MONITORINFO raw{};
  // GetMonitorInfoW fails unless the size is set beforehand.
  raw.cbSize = sizeof raw;
  if (monitor == nullptr || !::GetMonitorInfoW(monitor, &raw)) return info;
  info.rect = rect_of(raw.rcMonitor);
  info.work_area = rect_of(raw.rcWork);
  UINT dpi_x = 0, dpi_y = 0;
  // If the dpi query fails, the default dpi stays beside the real rectangles.
  if (::GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y) == S_OK && dpi_x != 0) info.dpi = dpi_x;
  return info;
}

}  // namespace

MonitorInfo WindowsMonitors::nearest_to_point(Point point) {
  return info_of(::MonitorFromPoint(POINT{point.x, point.y}, MONITOR_DEFAULTTONEAREST));
}

MonitorInfo WindowsMonitors::nearest_to_rect(const Rect& rect) {
  const RECT raw{rect.left, rect.top, rect.right, rect.bottom};
  return info_of(::MonitorFromRect(&raw, MONITOR_DEFAULTTONEAREST));
}

}  // namespace quorvel::platform::windows

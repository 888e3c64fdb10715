// Monitors on Win32, on the test's own 1280x800 display (scripts/wine-tests.sh).

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/windows/win_monitors.h"

namespace quorvel::platform::windows {
namespace {

TEST(WindowsMonitors, PointsAndRectanglesFindTheNearestMonitor) {
  WindowsMonitors monitors;
  const Rect screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  ASSERT_GT(screen.width(), 0);
  const MonitorInfo inside = monitors.nearest_to_point({10, 10});
  EXPECT_EQ(inside.rect, screen);
  EXPECT_GE(inside.work_area.left, screen.left);
  EXPECT_LE(inside.work_area.bottom, screen.bottom);
  EXPECT_GE(inside.dpi, kDefaultDpi);
  // Far off every monitor: the nearest one.
  EXPECT_EQ(monitors.nearest_to_point({-5000, 20000}).rect, screen);
  EXPECT_EQ(monitors.nearest_to_rect(Rect{screen.right - 10, 0, screen.right + 500, 100}).rect, screen);
}

}  // namespace
}  // namespace quorvel::platform::windows

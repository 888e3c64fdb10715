// The fake desktop's monitors: nearest-monitor lookup, work areas and the side-bar query.

#include <gtest/gtest.h>

#include "platform/fake/fake_monitors.h"

namespace quorvel::platform::fake {
namespace {

// The left screen spans x -1280 to 0 at 120 dpi with no taskbar, so its work area is its whole
// rectangle. The primary keeps FakeMonitor's defaults, which the tests below read as 0,0 to
// 1920,1080 at 96 dpi with 40 pixels of taskbar at the bottom.
FakeMonitors two_monitors() {
  FakeMonitor left;
  left.rect = Rect{-1280, 0, 0, 1024};
  left.dpi = 120;
  left.taskbar_thickness = 0;
  FakeMonitor primary;
  return FakeMonitors({left, primary});
}

TEST(FakeMonitors, NearestMonitorToAPointOrARectangle) {
  FakeMonitors monitors = two_monitors();
  EXPECT_EQ(monitors.nearest_to_point({-5, 500}).dpi, 120u);
  // Both rectangles touch x = 0; the point belongs to the primary, so a right edge is exclusive.
  EXPECT_EQ(monitors.nearest_to_point({0, 0}).rect, (Rect{0, 0, 1920, 1080}));
  EXPECT_EQ(monitors.nearest_to_point({-3000, 200}).dpi, 120u);  // off every screen
  EXPECT_EQ(monitors.nearest_to_point({5000, 5000}).dpi, 96u);
  // Mostly on the left monitor.
  EXPECT_EQ(monitors.nearest_to_rect({-300, 0, 100, 400}).dpi, 120u);
}

TEST(FakeMonitors, TheWorkAreaLeavesOutTheTaskbarAndReservedSideBars) {
  FakeMonitors monitors = two_monitors();
  EXPECT_EQ(monitors.nearest_to_point({10, 10}).work_area, (Rect{0, 0, 1920, 1040}));
  monitors.reserve_side_bar(7, SideBarEdge::Right, {1540, 0, 1920, 1040});
  EXPECT_EQ(monitors.nearest_to_point({10, 10}).work_area, (Rect{0, 0, 1540, 1040}));
  // A bar reserved on the primary leaves the left monitor's work area alone.
  EXPECT_EQ(monitors.nearest_to_point({-10, 10}).work_area, (Rect{-1280, 0, 0, 1024}));
  monitors.release_side_bar(7);
  EXPECT_EQ(monitors.nearest_to_point({10, 10}).work_area, (Rect{0, 0, 1920, 1040}));
}

TEST(FakeMonitors, TheSideBarQueryStaysClearOfOtherSideBarsOnTheSameEdge) {
  FakeMonitors monitors;
  // Bar 7 covers x 1800 to 1920. Window 8's request for 1540 to 1920 keeps its left edge and ends
  // at 1800, so it gets 260 of its 380 pixels.
  monitors.reserve_side_bar(7, SideBarEdge::Right, {1800, 0, 1920, 1040});
  // Another window's bar: pushed inwards. Our own earlier bar: ignored.
  EXPECT_EQ(monitors.query_side_bar(8, SideBarEdge::Right, {1540, 0, 1920, 1080}),
            (Rect{1540, 0, 1800, 1040}));
  EXPECT_EQ(monitors.query_side_bar(7, SideBarEdge::Right, {1540, 0, 1920, 1080}),
            (Rect{1540, 0, 1920, 1040}));
  EXPECT_EQ(monitors.query_side_bar(8, SideBarEdge::Left, {0, 0, 380, 1080}),
            (Rect{0, 0, 380, 1040}));
}

}  // namespace
}  // namespace quorvel::platform::fake

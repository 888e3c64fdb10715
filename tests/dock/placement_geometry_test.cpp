// The panel's placement arithmetic as tables.

#include <gtest/gtest.h>

#include "dock/placement_geometry.h"

namespace quorvel::dock {
namespace {

using platform::Rect;

// The product is divided by 96 and the fraction dropped, and a dpi below 96 counts as 96: plain
// arithmetic would shrink 380 at 72 dpi to 285, yet 380 is expected.
TEST(DockScale, MultipliesByTheDpiOverNinetySixWithIntegerDivision) {
  EXPECT_EQ(scale_to_dpi(380, 96), 380);
  EXPECT_EQ(scale_to_dpi(380, 72), 380);   // never smaller than at 96 dpi
  EXPECT_EQ(scale_to_dpi(380, 144), 570);
  EXPECT_EQ(scale_to_dpi(380, 120), 475);
  EXPECT_EQ(scale_to_dpi(24, 100), 25);    // 2400 / 96 = 25
  EXPECT_EQ(scale_to_dpi(380, 110), 435);  // 41800 / 96 = 435.4
}

TEST(SideBarProposal, FullMonitorHeightAtTheDockedEdge) {
  // This monitor lies left of the primary one, so its x values are negative and its right edge is
  // 0. The bar must be measured from the monitor's own edges: -1920 + 380 = -1540 on the left, 0 -
  // 380 = -380 on the right.
  const Rect monitor{-1920, 0, 0, 1200};
  const auto left = propose_side_bar(DockMode::Left, monitor, 380);
  EXPECT_EQ(left.edge, platform::SideBarEdge::Left);
  EXPECT_EQ(left.rect, (Rect{-1920, 0, -1540, 1200}));
  const auto right = propose_side_bar(DockMode::Right, monitor, 380);
  EXPECT_EQ(right.edge, platform::SideBarEdge::Right);
  EXPECT_EQ(right.rect, (Rect{-380, 0, 0, 1200}));
}

TEST(SideBarProposal, TheDockedEdgeStaysAndTheWidthComesBack) {
  // The shell narrowed the bar from the inner side and moved it off the taskbar.
  EXPECT_EQ(restore_side_bar_width(DockMode::Left, Rect{48, 0, 300, 1080}, 380),
            (Rect{48, 0, 428, 1080}));
  // The right edge 1872 is kept and the left one is recomputed as 1872 - 380 = 1492; top and
  // bottom stay as the shell set them.
  EXPECT_EQ(restore_side_bar_width(DockMode::Right, Rect{1700, 0, 1872, 1040}, 380),
            (Rect{1492, 0, 1872, 1040}));
}

struct FloatingCase {
  const char* name;
  Rect work_area;
  std::uint32_t dpi;
  Rect expected;
};

TEST(FloatingPlacement, RightOfTheWorkAreaCentredAndAtMostTheMaximumSize) {
  // At 96 dpi the panel is at most 400 by 720 with a margin of 24: right is 1920 - 24 = 1896, left
  // 1896 - 400 = 1496, top (1040 - 720) / 2 = 160. At 144 dpi these become 600, 1080 and 36, and
  // the height is cut to 1040 - 72 = 968.
  const FloatingCase cases[] = {
      {"full HD", {0, 0, 1920, 1040}, 96, {1496, 160, 1896, 880}},
      {"full HD at 144 dpi", {0, 0, 1920, 1040}, 144, {1284, 36, 1884, 1004}},
      {"short screen", {0, 0, 1024, 560}, 96, {600, 24, 1000, 536}},
      {"narrow work area", {0, 0, 300, 1040}, 96, {24, 160, 276, 880}},
      {"second monitor, taskbar on top", {1920, 40, 4480, 1440}, 96, {4056, 380, 4456, 1100}},
      {"odd height rounds the top down", {0, 0, 1920, 1041}, 96, {1496, 160, 1896, 880}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(floating_rect(c.work_area, c.dpi), c.expected);
  }
}

}  // namespace
}  // namespace quorvel::dock

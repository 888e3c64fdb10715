// X11 side-bar arithmetic: the strut a docked panel writes, the area other windows' struts
// leave, and the work area once the panel's own strut is deleted but the window manager
// has not said so yet.

#include "platform/linux/side_bar_struts.h"

#include <gtest/gtest.h>

namespace quorvel::platform::linux_desktop {
namespace {

constexpr int kRootWidth = 1280;
constexpr int kRootHeight = 800;
const Rect kMonitor{0, 0, kRootWidth, kRootHeight};

TEST(SideBarStruts, ADockedPanelReservesItsStripAndOthersNarrowTheFreeArea) {
  const Strut right = strut_for(SideBarEdge::Right, Rect{900, 0, 1280, 800}, kRootWidth);
  EXPECT_EQ(right.values[kRight], 380);
  EXPECT_EQ(right.values[kRightStart], 0);
  EXPECT_EQ(right.values[kRightEnd], 799);
  const Strut left = strut_for(SideBarEdge::Left, Rect{0, 0, 380, 800}, kRootWidth);
  EXPECT_EQ(left.values[kLeft], 380);

  Strut top_bar;
  top_bar.values[kTop] = 30;
  top_bar.values[kTopStart] = 0;
  top_bar.values[kTopEnd] = 1279;
  EXPECT_EQ(free_area(kMonitor, {right, top_bar}, kRootWidth, kRootHeight), (Rect{0, 30, 900, 800}));
  EXPECT_EQ(free_area(kMonitor, {}, kRootWidth, kRootHeight), kMonitor);
}

TEST(SideBarStruts, TheWorkAreaGivesBackTheStripThePanelReleased) {
  const Strut own_right = strut_for(SideBarEdge::Right, Rect{900, 0, 1280, 800}, kRootWidth);
  const Strut own_left = strut_for(SideBarEdge::Left, Rect{0, 0, 380, 800}, kRootWidth);
  Strut other_right;  // another program's 100-pixel bar at the right edge
  other_right.values[kRight] = 100;
  other_right.values[kRightEnd] = 799;
  const struct {
    const char* name;
    Rect announced;  // the window manager's work area, maybe not updated yet
    Strut own;
    std::vector<Strut> others;
    Rect expected;
  } cases[] = {
      {"right strip not yet given back", {0, 0, 900, 800}, own_right, {}, {0, 0, 1280, 800}},
      {"left strip not yet given back", {380, 0, 1280, 800}, own_left, {}, {0, 0, 1280, 800}},
      {"already given back", {0, 0, 1280, 800}, own_right, {}, {0, 0, 1280, 800}},
      {"another bar at the same edge stays", {0, 0, 900, 800}, own_right, {other_right}, {0, 0, 1180, 800}},
      // A top bar the window manager draws itself is no window's strut: that edge stays.
      {"the window manager's own top bar stays", {0, 32, 900, 800}, own_right, {}, {0, 32, 1280, 800}},
      {"an edge elsewhere is not the panel's", {0, 0, 1000, 800}, own_right, {}, {0, 0, 1000, 800}},
  };
  for (const auto& c : cases) {
    const Rect others_free = free_area(kMonitor, c.others, kRootWidth, kRootHeight);
    EXPECT_EQ(work_area_without(c.announced, c.own, others_free, kRootWidth, kRootHeight), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace quorvel::platform::linux_desktop

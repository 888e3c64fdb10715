// Docking and activation of the panel on the fake desktop: the side bar's rectangle, the
// floating placement, show_panel, display changes and the subclass procedure.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dock/panel_placement.h"
#include "dock/placement_geometry.h"
#include "platform/fake/fake_monitors.h"
#include "platform/fake/fake_panel_window.h"

namespace quorvel::dock {
namespace {

using platform::MouseActivateAnswer;
using platform::Rect;
using platform::SideBarEdge;
using platform::fake::FakeMonitor;
using platform::fake::FakeMonitors;
using platform::fake::FakePanelWindow;
using platform::fake::kFakePanelHandle;
using platform::fake::ScreenEdge;

FakeMonitor monitor_of(Rect rect, std::uint32_t dpi, ScreenEdge taskbar = ScreenEdge::Bottom,
                       std::int32_t thickness = 40) {
  FakeMonitor monitor;
  monitor.rect = rect;
  monitor.dpi = dpi;
  monitor.taskbar_edge = taskbar;
  monitor.taskbar_thickness = thickness;
  return monitor;
}

class PanelPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(placement.attach().ok()); }

  FakeMonitors monitors;
  FakePanelWindow panel{monitors};
  PanelPlacement placement{panel};
};

struct DockCase {
  const char* name;
  FakeMonitor monitor;
  DockMode mode;
  Rect expected;
  SideBarEdge edge;
};

TEST_F(PanelPlacementTest, DockingRegistersQueriesRestoresTheWidthSetsAndMoves) {
  const Rect full_hd{0, 0, 1920, 1080};
  const DockCase cases[] = {
      // As tall as the shell grants above the taskbar, 380 wide from x = 1540.
      {"right at 96 dpi", monitor_of(full_hd, 96), DockMode::Right, {1540, 0, 1920, 1040},
       SideBarEdge::Right},
      {"right at 144 dpi", monitor_of(full_hd, 144), DockMode::Right, {1350, 0, 1920, 1040},
       SideBarEdge::Right},
      {"left at 96 dpi", monitor_of(full_hd, 96), DockMode::Left, {0, 0, 380, 1040},
       SideBarEdge::Left},
      {"left beside a taskbar on the left", monitor_of(full_hd, 96, ScreenEdge::Left, 48),
       DockMode::Left, {48, 0, 428, 1080}, SideBarEdge::Left},
      {"right beside a taskbar on the right", monitor_of(full_hd, 96, ScreenEdge::Right, 48),
       DockMode::Right, {1492, 0, 1872, 1080}, SideBarEdge::Right},
      {"right under a taskbar on top", monitor_of(full_hd, 120, ScreenEdge::Top, 50),
       DockMode::Right, {1445, 50, 1920, 1080}, SideBarEdge::Right},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    monitors.set_monitors({c.monitor});
    placement.remove_side_bar();
    panel.clear_calls();
    placement.apply_mode(c.mode);

    const auto record = panel.record();
    EXPECT_EQ(record.rect, c.expected);
    EXPECT_EQ(record.side_bar_rect, c.expected);
    EXPECT_EQ(record.side_bar_edge, c.edge);
    EXPECT_EQ(record.side_bar_callback_message, 0x8010u);
    EXPECT_EQ(record.calls, (std::vector<std::string>{"side_bar_register", "side_bar_query_position",
                                                      "side_bar_set_position", "move"}));
    EXPECT_TRUE(placement.record().side_bar_registered);
  }
}

TEST(PanelPlacementEdgeToEdge, DockingAgainWhileDockedKeepsTheSideBarAndMovesToTheNewEdge) {
  enum class Step { Right, Left, Show };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Rect expected;
    SideBarEdge edge;
    Rect work_area;
  };
  const Rect left{0, 0, 380, 1040};
  const Rect right{1540, 0, 1920, 1040};
  const Case cases[] = {
      {"right, then left", {Step::Right, Step::Left}, left, SideBarEdge::Left, {380, 0, 1920, 1040}},
      {"left, then right", {Step::Left, Step::Right}, right, SideBarEdge::Right, {0, 0, 1540, 1040}},
      {"right, shown while docked", {Step::Right, Step::Show}, right, SideBarEdge::Right,
       {0, 0, 1540, 1040}},
      {"right, shown while docked, then left", {Step::Right, Step::Show, Step::Left}, left,
       SideBarEdge::Left, {380, 0, 1920, 1040}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMonitors monitors;
    FakePanelWindow panel{monitors};
    PanelPlacement placement{panel};
    ASSERT_TRUE(placement.attach().ok());
    for (const Step step : c.steps) {
      if (step == Step::Show) {
        placement.show_panel();
      } else {
        placement.apply_mode(step == Step::Right ? DockMode::Right : DockMode::Left);
      }
    }

    const auto record = panel.record();
    EXPECT_EQ(record.rect, c.expected);
    EXPECT_EQ(record.side_bar_rect, c.expected);
    EXPECT_EQ(record.side_bar_edge, c.edge);
    EXPECT_TRUE(record.side_bar_registered);
    EXPECT_TRUE(placement.record().side_bar_registered);
    EXPECT_EQ(std::count(record.calls.begin(), record.calls.end(), "side_bar_register"), 1)
        << "registered once, then only moved";
    EXPECT_EQ(monitors.nearest_to_point({960, 540}).work_area, c.work_area);
  }
}

TEST_F(PanelPlacementTest, MaximisedWindowsNoLongerCoverTheDockedPanel) {
  placement.apply_mode(DockMode::Right);
  EXPECT_EQ(monitors.nearest_to_point({0, 0}).work_area, (Rect{0, 0, 1540, 1040}));
}

TEST_F(PanelPlacementTest, RightToFloatingRemovesTheSideBarAndPlacesThePanelAtTheRight) {
  placement.apply_mode(DockMode::Right);
  placement.apply_mode(DockMode::Floating);
  const auto record = panel.record();
  EXPECT_FALSE(record.side_bar_registered);
  EXPECT_EQ(monitors.nearest_to_point({0, 0}).work_area, (Rect{0, 0, 1920, 1040}));
  EXPECT_EQ(record.rect, (Rect{1496, 160, 1896, 880}));  // 24 from the right, centred, 400 x 720
  EXPECT_TRUE(record.topmost);
  EXPECT_FALSE(placement.record().side_bar_registered);
  EXPECT_TRUE(placement.record().floated_once);
}

TEST_F(PanelPlacementTest, RightToFloatingAtOneHundredFortyFourDpi) {
  monitors.set_monitors({monitor_of({0, 0, 1920, 1080}, 144)});
  placement.apply_mode(DockMode::Right);
  placement.apply_mode(DockMode::Floating);
  EXPECT_EQ(panel.record().rect, (Rect{1284, 36, 1884, 1004}));
}

TEST_F(PanelPlacementTest, ShowPanelLeavesAMovedFloatingPanelWhereItIs) {
  placement.apply_mode(DockMode::Floating);
  const Rect moved{40, 60, 460, 700};
  panel.set_rect(moved);
  panel.set_minimized(true);
  panel.clear_calls();

  placement.show_panel();

  const auto record = panel.record();
  EXPECT_EQ(record.rect, moved);
  EXPECT_TRUE(record.visible);
  EXPECT_FALSE(record.minimized);
  EXPECT_FALSE(record.foreground);
  EXPECT_EQ(record.calls, (std::vector<std::string>{"show", "unminimize", "set_topmost"}));
}

TEST_F(PanelPlacementTest, LaterFloatingKeepsThePlaceEvenAfterDocking) {
  placement.apply_mode(DockMode::Floating);
  placement.apply_mode(DockMode::Left);
  placement.apply_mode(DockMode::Floating);  // from docked: placed afresh
  EXPECT_EQ(panel.record().rect, (Rect{1496, 160, 1896, 880}));
}

TEST_F(PanelPlacementTest, ShowPanelDocksAgainAfterTheSideBarWasGivenBack) {
  placement.apply_mode(DockMode::Right);
  placement.remove_side_bar();  // hidden to the tray
  panel.hide();
  EXPECT_EQ(monitors.nearest_to_point({0, 0}).work_area.right, 1920);

  panel.set_defer_ui_tasks(true);
  placement.show_panel();
  EXPECT_FALSE(placement.record().side_bar_registered);  // queued, not yet run
  EXPECT_EQ(panel.run_ui_tasks(), 1u);

  const auto record = panel.record();
  EXPECT_TRUE(record.visible);
  EXPECT_TRUE(record.side_bar_registered);
  EXPECT_EQ(record.rect, (Rect{1540, 0, 1920, 1040}));
}

TEST_F(PanelPlacementTest, ADisplayChangeWhileDockedQueriesSetsAndMovesAgain) {
  placement.apply_mode(DockMode::Right);
  monitors.set_monitors({monitor_of({0, 0, 2560, 1440}, 144)});
  panel.clear_calls();

  panel.send_display_change(kFakePanelHandle);

  const auto record = panel.record();
  EXPECT_EQ(record.calls,
            (std::vector<std::string>{"side_bar_query_position", "side_bar_set_position", "move"}));
  EXPECT_EQ(record.rect, (Rect{1990, 0, 2560, 1400}));
  EXPECT_EQ(record.side_bar_rect, (Rect{1990, 0, 2560, 1400}));
}

TEST_F(PanelPlacementTest, DpiChangeAndTheShellsPositionNoticeRepositionToo) {
  placement.apply_mode(DockMode::Left);
  monitors.set_monitors({monitor_of({0, 0, 1920, 1080}, 192)});
  panel.send_dpi_change(kFakePanelHandle);
  EXPECT_EQ(panel.record().rect, (Rect{0, 0, 760, 1040}));

  monitors.set_monitors({monitor_of({0, 0, 1920, 1080}, 96, ScreenEdge::Left, 60)});
  EXPECT_TRUE(panel.send_side_bar_notification(kFakePanelHandle, platform::kSideBarPositionChanged));
  EXPECT_EQ(panel.record().rect, (Rect{60, 0, 440, 1080}));

  panel.clear_calls();
  EXPECT_FALSE(panel.send_side_bar_notification(kFakePanelHandle, 2));  // other notices: default
  EXPECT_TRUE(panel.record().calls.empty());
}

TEST_F(PanelPlacementTest, DisplayChangesLeaveAFloatingPanelAlone) {
  placement.apply_mode(DockMode::Floating);
  panel.clear_calls();
  monitors.set_monitors({monitor_of({0, 0, 1280, 720}, 96)});
  panel.send_display_change(kFakePanelHandle);
  panel.send_dpi_change(kFakePanelHandle);
  EXPECT_TRUE(panel.record().calls.empty());
}

TEST_F(PanelPlacementTest, ARefusedSideBarLeavesTheWindowWhereItIs) {
  panel.set_side_bar_refused(true);
  const Rect before = panel.record().rect;
  placement.apply_mode(DockMode::Right);
  panel.send_display_change(kFakePanelHandle);
  const auto record = panel.record();
  EXPECT_EQ(record.rect, before);
  EXPECT_FALSE(placement.record().side_bar_registered);
  EXPECT_EQ(record.calls.back(), "side_bar_register");
  // The next application tries to register again.
  panel.set_side_bar_refused(false);
  placement.apply_mode(DockMode::Right);
  EXPECT_EQ(panel.record().rect, (Rect{1540, 0, 1920, 1040}));
}

TEST(PanelPlacementMissingWindow, NothingHappensWithoutThePanelWindow) {
  FakeMonitors monitors;
  FakePanelWindow panel{monitors};
  panel.set_missing(true);
  PanelPlacement placement{panel};
  const Status attached = placement.attach();
  ASSERT_FALSE(attached.ok());
  EXPECT_EQ(attached.error(), "the panel window is missing");
  placement.apply_mode(DockMode::Right);
  placement.show_panel();
  placement.set_activatable(true);
  placement.subclass_child_windows();
  EXPECT_TRUE(panel.record().calls.empty());
  EXPECT_EQ(placement.record().mode, DockMode::Right);  // remembered for later
}

}  // namespace
}  // namespace quorvel::dock

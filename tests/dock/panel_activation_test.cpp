// Activation of the panel: never in front unless the user pressed on an input, and back to
// non-activatable as soon as it loses activation; the web view's windows follow the same rule.

#include <gtest/gtest.h>

#include "dock/panel_placement.h"
#include "platform/fake/fake_monitors.h"
#include "platform/fake/fake_panel_window.h"

namespace quorvel::dock {
namespace {

using platform::kExStyleAppWindow;
using platform::kExStyleNoActivate;
using platform::MouseActivateAnswer;
using platform::fake::FakeChildWindow;
using platform::fake::FakeMonitors;
using platform::fake::FakePanelWindow;
using platform::fake::kFakePanelHandle;

constexpr std::uint32_t kVisible = 0x00000100;  // an unrelated extended style bit

class PanelActivationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    panel.set_extended_style(kFakePanelHandle, kVisible);
    ASSERT_TRUE(placement.attach().ok());
  }
  std::uint32_t style() { return panel.record().extended_style; }

  FakeMonitors monitors;
  FakePanelWindow panel{monitors};
  PanelPlacement placement{panel};
};

TEST_F(PanelActivationTest, AttachedPanelRefusesActivationButKeepsItsTaskbarButton) {
  EXPECT_EQ(style(), kVisible | kExStyleNoActivate | kExStyleAppWindow);
  EXPECT_EQ(panel.send_mouse_activate(kFakePanelHandle), MouseActivateAnswer::NoActivate);
  EXPECT_EQ(panel.record().subclassed, (std::vector<platform::WindowHandle>{kFakePanelHandle}));
}

TEST_F(PanelActivationTest, APressOnAnInputActivatesUntilThePanelLosesActivation) {
  placement.set_activatable(true);
  auto record = panel.record();
  EXPECT_EQ(record.extended_style, kVisible | kExStyleAppWindow);
  EXPECT_TRUE(record.foreground);
  EXPECT_EQ(panel.send_mouse_activate(kFakePanelHandle), MouseActivateAnswer::Default);

  panel.send_activate(kFakePanelHandle, /*inactive=*/false);  // gaining activation changes nothing
  EXPECT_TRUE(placement.record().activatable);

  panel.send_activate(kFakePanelHandle, /*inactive=*/true);
  EXPECT_FALSE(placement.record().activatable);
  EXPECT_EQ(style(), kVisible | kExStyleNoActivate | kExStyleAppWindow);
  EXPECT_EQ(panel.send_mouse_activate(kFakePanelHandle), MouseActivateAnswer::NoActivate);
}

TEST_F(PanelActivationTest, TheStyleIsWrittenOnlyWhenItChanges) {
  const int writes = panel.record().style_writes;
  placement.set_activatable(false);
  panel.send_activate(kFakePanelHandle, true);
  EXPECT_EQ(panel.record().style_writes, writes);
  placement.set_activatable(true);
  placement.set_activatable(true);
  EXPECT_EQ(panel.record().style_writes, writes + 1);
}

TEST_F(PanelActivationTest, ChildWindowsOfThePanelsThreadFollowTheSameRule) {
  panel.set_children({{0x20001, true}, {0x20002, true}, {0x30001, false}});
  placement.subclass_child_windows();
  EXPECT_EQ(panel.record().subclassed,
            (std::vector<platform::WindowHandle>{kFakePanelHandle, 0x20001, 0x20002}));
  EXPECT_EQ(panel.send_mouse_activate(0x20001), MouseActivateAnswer::NoActivate);
  EXPECT_EQ(panel.send_mouse_activate(0x30001), MouseActivateAnswer::Default);  // not ours

  placement.set_activatable(true);
  EXPECT_EQ(panel.send_mouse_activate(0x20002), MouseActivateAnswer::Default);
}

}  // namespace
}  // namespace quorvel::dock

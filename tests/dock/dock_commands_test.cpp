// The placement commands: set_dock saves before it applies and refuses other names,
// set_panel_activatable and show_panel queue their work for the UI thread.

#include <gtest/gtest.h>

#include "bridge/async_runtime.h"
#include "bridge/registry.h"
#include "dock/dock_commands.h"
#include "platform/fake/fake_monitors.h"
#include "platform/fake/fake_panel_window.h"

namespace quorvel::dock {
namespace {

using platform::Rect;
using platform::fake::FakeMonitors;
using platform::fake::FakePanelWindow;

class DockCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(placement.attach().ok());
    add_dock_commands(registry, &placement, [this](DockMode mode) -> Status {
      // What is on disk when the mode is saved: the panel must not have moved yet.
      saved.push_back(mode);
      registered_when_saved.push_back(panel.record().side_bar_registered);
      if (save_error) return fail(*save_error);
      return Status::success();
    });
    panel.set_defer_ui_tasks(true);
  }
  void TearDown() override { runtime.shutdown(); }

  bridge::Answer call(const std::string& name, const Json& args) {
    std::optional<bridge::Answer> answer;
    registry.dispatch(name, args, [&](bridge::Answer a) { answer = std::move(a); });
    return std::move(*answer);
  }

  FakeMonitors monitors;
  FakePanelWindow panel{monitors};
  PanelPlacement placement{panel};
  bridge::AsyncRuntime runtime{1, 1};
  bridge::Registry registry{runtime};
  std::vector<DockMode> saved;
  std::vector<bool> registered_when_saved;
  std::optional<std::string> save_error;
};

TEST_F(DockCommandsTest, SetDockSavesThenAppliesAfterAnswering) {
  const auto answer = call("set_dock", {{"mode", "right"}});
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer.value(), Json(nullptr));
  EXPECT_EQ(saved, std::vector<DockMode>{DockMode::Right});
  EXPECT_EQ(registered_when_saved, std::vector<bool>{false});
  EXPECT_FALSE(panel.record().side_bar_registered);  // not yet: queued for the UI thread

  EXPECT_EQ(panel.run_ui_tasks(), 1u);
  EXPECT_EQ(panel.record().rect, (Rect{1540, 0, 1920, 1040}));
}

TEST_F(DockCommandsTest, SetDockSavesEvenWhenTheModeIsUnchanged) {
  ASSERT_TRUE(call("set_dock", {{"mode", "floating"}}).ok());
  ASSERT_TRUE(call("set_dock", {{"mode", "floating"}}).ok());
  EXPECT_EQ(saved, (std::vector<DockMode>{DockMode::Floating, DockMode::Floating}));
}

TEST_F(DockCommandsTest, OtherNamesAreRefusedBeforeAnythingIsSaved) {
  for (const char* mode : {"Right", "top", "", "floating ", "LEFT"}) {
    SCOPED_TRACE(mode);
    const auto answer = call("set_dock", {{"mode", mode}});
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "mode must be right, left or floating");
  }
  EXPECT_TRUE(saved.empty());
  EXPECT_EQ(panel.run_ui_tasks(), 0u);
}

TEST_F(DockCommandsTest, AFailedSaveIsTheAnswerAndNothingMoves) {
  save_error = "No space left on device";
  const auto answer = call("set_dock", {{"mode", "left"}});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "No space left on device");
  EXPECT_EQ(panel.run_ui_tasks(), 0u);
  EXPECT_EQ(placement.record().mode, DockMode::Floating);
}

TEST_F(DockCommandsTest, AnUnreachableUiThreadIsTheAnswer) {
  panel.set_ui_thread_unreachable("the event loop is closed");
  for (const auto& [name, args] : std::vector<std::pair<std::string, Json>>{
           {"set_dock", {{"mode", "left"}}}, {"set_panel_activatable", {{"activatable", true}}}}) {
    SCOPED_TRACE(name);
    const auto answer = call(name, args);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "the event loop is closed");
  }
  EXPECT_TRUE(call("show_panel", Json::object()).ok());  // never fails
}

TEST_F(DockCommandsTest, SetPanelActivatableIsQueuedForTheUiThread) {
  ASSERT_TRUE(call("set_panel_activatable", {{"activatable", true}}).ok());
  EXPECT_FALSE(placement.record().activatable);
  panel.run_ui_tasks();
  EXPECT_TRUE(placement.record().activatable);
  EXPECT_TRUE(panel.record().foreground);
  EXPECT_FALSE(call("set_panel_activatable", {{"activatable", "yes"}}).ok());
}

TEST_F(DockCommandsTest, ShowPanelShowsAtOnceAndAppliesTheModeAfterwards) {
  const auto answer = call("show_panel", Json::object());
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer.value(), Json(nullptr));
  EXPECT_TRUE(panel.record().visible);
  EXPECT_FALSE(placement.record().floated_once);
  panel.run_ui_tasks();
  EXPECT_EQ(panel.record().rect, (Rect{1496, 160, 1896, 880}));
}

}  // namespace
}  // namespace quorvel::dock

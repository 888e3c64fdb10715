// Placement wired into the program: start-up docks the panel to the stored mode, set_dock
// goes through the settings store before it moves anything, and shutdown gives the docked
// space back.

#include <gtest/gtest.h>

#include "app/command_table.h"
#include "app/services.h"
#include "bridge/async_runtime.h"
#include "bridge/registry.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_monitors.h"
#include "platform/fake/fake_panel_window.h"
#include "platform/fake/fake_system.h"
#include "support/recorded_events.h"
#include "support/temp_folder.h"

namespace quorvel::dock {
namespace {

using platform::Rect;
using platform::fake::FakeClock;
using platform::fake::FakeMonitors;
using platform::fake::FakePanelWindow;

class DockingStartupTest : public ::testing::Test {
 protected:
  DockingStartupTest() {
    auto system = std::make_unique<platform::fake::FakeSystem>(folder.path());
    system->set_env("APPDATA", folder.path().string());
    platform.system = std::move(system);
    platform.clock = std::make_unique<platform::fake::ClockView>(clock);
    auto monitors = std::make_unique<FakeMonitors>();
    auto panel = std::make_unique<FakePanelWindow>(*monitors);
    monitors_ = monitors.get();
    panel_ = panel.get();
    platform.monitors = std::move(monitors);
    platform.panel_window = std::move(panel);
  }
  ~DockingStartupTest() override {
    if (services) app::shutdown_services(*services);
    runtime.shutdown();
  }

  std::filesystem::path settings_file() const { return folder / "quorvel" / "settings.json"; }
  void store_dock(const std::string& mode) {
    testing::write_file(settings_file(), "{\n  \"dock\": \"" + mode + "\"\n}");
  }
  void start() {
    services = app::start_services(platform, events);
    app::register_commands(registry, *services);
  }
  bridge::Answer call(const std::string& name, const Json& args) {
    std::optional<bridge::Answer> answer;
    registry.dispatch(name, args, [&](bridge::Answer a) { answer = std::move(a); });
    return std::move(*answer);
  }

  testing::TempFolder folder;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  platform::Platform platform;
  FakeMonitors* monitors_ = nullptr;
  FakePanelWindow* panel_ = nullptr;
  quorvel::testing::RecordedEvents events;
  bridge::AsyncRuntime runtime{1, 4};
  bridge::Registry registry{runtime};
  std::unique_ptr<app::Services> services;
};

TEST_F(DockingStartupTest, StartUpDocksToTheStoredModeAndShowsThePanelWithoutFocus) {
  store_dock("right");
  start();
  const auto record = panel_->record();
  EXPECT_EQ(record.rect, (Rect{1540, 0, 1920, 1040}));
  EXPECT_TRUE(record.visible);
  EXPECT_FALSE(record.foreground);
  EXPECT_TRUE(record.extended_style & platform::kExStyleNoActivate);
}

TEST_F(DockingStartupTest, WithoutASettingsFileThePanelFloats) {
  start();
  EXPECT_EQ(panel_->record().rect, (Rect{1496, 160, 1896, 880}));
  EXPECT_FALSE(panel_->record().side_bar_registered);
}

TEST_F(DockingStartupTest, ChildWindowsAreSubclassedTwoSecondsAfterStart) {
  panel_->set_children({{0x20001, true}});
  start();
  EXPECT_EQ(panel_->record().subclassed.size(), 1u);
  clock->advance(2000);
  for (int i = 0; i < 500 && panel_->record().subclassed.size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(panel_->record().subclassed,
            (std::vector<platform::WindowHandle>{platform::fake::kFakePanelHandle, 0x20001}));
}

TEST_F(DockingStartupTest, OtherModeNamesAreRefusedAndSettingsJsonStaysUntouched) {
  store_dock("left");
  start();
  const auto before = testing::read_file(settings_file());
  for (const char* mode : {"Right", "top"}) {
    SCOPED_TRACE(mode);
    const auto answer = call("set_dock", {{"mode", mode}});
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "mode must be right, left or floating");
    EXPECT_EQ(testing::read_file(settings_file()), before);
  }
  EXPECT_EQ(panel_->record().rect, (Rect{0, 0, 380, 1040}));
}

TEST_F(DockingStartupTest, SetDockSavesTheFileEvenWhenTheModeIsUnchanged) {
  start();
  ASSERT_TRUE(call("set_dock", {{"mode", "right"}}).ok());
  EXPECT_NE(testing::read_file(settings_file()).value_or("").find("\"dock\": \"right\""),
            std::string::npos);
  EXPECT_EQ(panel_->record().rect, (Rect{1540, 0, 1920, 1040}));

  std::filesystem::remove(settings_file());
  ASSERT_TRUE(call("set_dock", {{"mode", "right"}}).ok());
  EXPECT_TRUE(std::filesystem::exists(settings_file()));
}

TEST_F(DockingStartupTest, AFailedSaveMovesNothing) {
  start();
  // The store locks settings.json.lock first; a folder in its place makes the write fail.
  std::filesystem::create_directories(folder / "quorvel" / "settings.json.lock" / "blocked");
  const auto answer = call("set_dock", {{"mode", "left"}});
  ASSERT_FALSE(answer.ok());
  EXPECT_FALSE(answer.error().empty());
  EXPECT_FALSE(panel_->record().side_bar_registered);
  EXPECT_EQ(services->settings->snapshot().dock, settings::DockMode::Floating);
}

TEST_F(DockingStartupTest, ShutdownGivesTheDockedSpaceBack) {
  store_dock("left");
  start();
  EXPECT_EQ(monitors_->nearest_to_point({0, 0}).work_area.left, 380);
  app::shutdown_services(*services);
  EXPECT_EQ(monitors_->nearest_to_point({0, 0}).work_area.left, 0);
  EXPECT_FALSE(panel_->record().side_bar_registered);
}

}  // namespace
}  // namespace quorvel::dock

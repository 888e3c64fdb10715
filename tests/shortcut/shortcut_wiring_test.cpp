// The shortcut service as start-up wires it on the fake desktop: foreground changes of the
// desktop reach the thread's hooks, the scope reads the real process names, the release
// keys land in the shared insert state and focus changes become target-changed.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "app/command_table.h"
#include "app/services.h"
#include "bridge/registry.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_shortcut_loop.h"
#include "platform/fake/fake_system.h"
#include "platform/fake/scene_loader.h"
#include "shortcut/service_fixture.h"
#include "support/temp_folder.h"
#include "test_paths.h"

namespace quorvel::shortcut::testing {
namespace {

constexpr platform::WindowHandle kPanel = 1001;
constexpr platform::WindowHandle kCornerstone = 65800;
constexpr platform::WindowHandle kNotepad = 70000;

class ShortcutWiringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = platform::fake::load_fake_desktop_platform(
        QUORVEL_TEST_DATA_DIR "/shortcut/cornerstone_in_front.json");
    ASSERT_TRUE(made.ok()) << made.error();
    fake = std::move(made.value());
    static_cast<platform::fake::FakeSystem&>(*fake.platform->system)
        .set_env("APPDATA", (home / "roaming").string());
    loop = static_cast<platform::fake::FakeShortcutLoop*>(fake.platform->shortcut_loop.get());
    services = app::start_services(*fake.platform, events);
    app::register_commands(registry, *services);
    loop->settle();
  }
  void TearDown() override {
    if (services) {
      runtime.shutdown();
      app::shutdown_services(*services);
    }
  }

  Json call(const std::string& name, const Json& args) {
    std::promise<bridge::Answer> answer;
    registry.dispatch(name, args, [&](bridge::Answer a) { answer.set_value(std::move(a)); });
    auto result = answer.get_future().get();
    EXPECT_TRUE(result.ok()) << result.error();
    return result.ok() ? result.value() : Json();
  }

  // target-changed comes from the worker once its 40 ms of quiet have passed on the clock;
  // moves time on until one names `window` (or gives up after a few real seconds).
  std::vector<Json> targets_until(platform::WindowHandle window) {
    for (int i = 0; i < 2000; ++i) {
      const auto targets = events.payloads("target-changed");
      if (!targets.empty() && targets.back()["hwnd"] == window) return targets;
      fake.clock->advance(10);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return events.payloads("target-changed");
  }

  quorvel::testing::TempFolder home;
  platform::fake::FakeDesktopPlatform fake;
  platform::fake::FakeShortcutLoop* loop = nullptr;
  quorvel::testing::RecordedEvents events;
  bridge::AsyncRuntime runtime;
  bridge::Registry registry{runtime};
  std::unique_ptr<app::Services> services;
};

TEST_F(ShortcutWiringTest, DesktopForegroundChangesDriveTheScopeAndTheTargets) {
  EXPECT_EQ(call("set_allowlist", {{"executables", {"Cornerstone.exe"}}}),
            status_json("Ctrl+Shift+E", true, false, {"Cornerstone.exe"}));

  fake.desktop->bring_to_front(kNotepad);
  EXPECT_FALSE(services->shortcut->status().active);
  fake.desktop->bring_to_front(kPanel);  // this program's own window: nothing changes
  fake.desktop->bring_to_front(kCornerstone);
  EXPECT_TRUE(services->shortcut->status().active);
  EXPECT_EQ(events.payloads(kHotkeyStatusEvent).size(), 4u);  // start, list, Notepad, Cornerstone

  EXPECT_TRUE(loop->press_hot_key(kCtrlShift, 0x45));
  EXPECT_EQ(events.payloads(kHotkeyEvent), std::vector<Json>{Json(nullptr)});

  const auto targets = targets_until(kCornerstone);
  ASSERT_FALSE(targets.empty());
  EXPECT_EQ(targets.back()["hwnd"], kCornerstone);
  for (const Json& target : targets) EXPECT_NE(target["hwnd"], kPanel) << target.dump();
}

TEST_F(ShortcutWiringTest, NewShortcutReplacesTheReleaseKeysTheInsertWaitsFor) {
  EXPECT_EQ(services->insert_state->release_keys(), (std::vector<std::uint16_t>{16, 69}));
  call("set_hotkey", {{"combo", "alt+f4"}});
  EXPECT_EQ(services->insert_state->release_keys(), (std::vector<std::uint16_t>{18, 115}));
}

}  // namespace
}  // namespace quorvel::shortcut::testing

// show_badge through the whole program on the fake desktop: the insertion worker finds the
// caret, the shortcut thread shows the badge next to it.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "app/command_table.h"
#include "app/services.h"
#include "bridge/async_runtime.h"
#include "bridge/registry.h"
#include "platform/fake/fake_badge_window.h"
#include "platform/fake/fake_platform.h"
#include "support/recorded_events.h"

namespace quorvel::badge {
namespace {

using platform::Rect;

enum class Anchor { Caret, WindowPoint, Nothing };

platform::fake::Scene scene_for(Anchor anchor) {
  platform::fake::Scene scene;
  scene.processes.push_back({200, "C:\\Apps\\Cornerstone.exe"});
  platform::fake::FakeWindow window;
  window.handle = 0x500;
  window.process = 200;
  window.class_name = "Edit";
  window.rect = Rect{100, 100, 1100, 900};
  if (anchor == Anchor::Caret) window.caret = platform::fake::FakeCaret{0x500, Rect{400, 200, 401, 218}};
  scene.windows.push_back(window);
  scene.foreground = anchor == Anchor::Nothing ? 0 : 0x500;
  return scene;
}

class ShowBadgeEndToEndTest : public ::testing::TestWithParam<Anchor> {
 protected:
  void SetUp() override {
    auto made = platform::fake::make_fake_desktop_platform(scene_for(GetParam()));
    ASSERT_TRUE(made.ok()) << made.error();
    fake = std::move(made.value());
    badge_window = dynamic_cast<platform::fake::FakeBadgeWindow*>(fake.platform->badge_window.get());
    ASSERT_NE(badge_window, nullptr);
    services = app::start_services(*fake.platform, events);
    app::register_commands(registry, *services);
  }
  void TearDown() override {
    runtime.shutdown();
    if (services) app::shutdown_services(*services);
  }

  platform::fake::FakeDesktopPlatform fake;
  platform::fake::FakeBadgeWindow* badge_window = nullptr;
  quorvel::testing::RecordedEvents events;
  bridge::AsyncRuntime runtime;
  bridge::Registry registry{runtime};
  std::unique_ptr<app::Services> services;
};

TEST_P(ShowBadgeEndToEndTest, TheBadgeAppearsAtItsAnchor) {
  std::promise<bridge::Answer> answer;
  registry.dispatch("show_badge", {{"text", "Inserted"}, {"tone", "success"}},
                    [&](bridge::Answer a) { answer.set_value(std::move(a)); });
  const auto got = answer.get_future().get();
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got.value(), Json(nullptr));

  // Handed over, not yet necessarily drawn: the shortcut thread shows it on its own time.
  for (int i = 0; i < 1000 && badge_window->record().shows == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const auto record = badge_window->record();
  ASSERT_EQ(record.shows, 1);
  const Rect expected = [&] {
    switch (GetParam()) {
      // The caret is (400, 200) in a window whose client area starts at (100, 100).
      case Anchor::Caret: return Rect{433, 324, 501, 352};
      // The window's top middle: (600, 108).
      case Anchor::WindowPoint: return Rect{533, 114, 601, 142};
      case Anchor::Nothing: break;
    }
    return Rect{926, 16, 994, 44};  // centred at the top of the primary work area
  }();
  EXPECT_EQ(record.bounds, expected);
  EXPECT_EQ(record.timer_ms, 2500u);
}

INSTANTIATE_TEST_SUITE_P(Anchors, ShowBadgeEndToEndTest,
                         ::testing::Values(Anchor::Caret, Anchor::WindowPoint, Anchor::Nothing));

}  // namespace
}  // namespace quorvel::badge

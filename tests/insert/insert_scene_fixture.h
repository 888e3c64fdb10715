#pragma once
// A fake desktop loaded from a scene file with the program's services started on it, the
// way the program starts them, plus helpers to drive the insertion worker and read the
// desktop back.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/services.h"
#include "insert/insert_request.h"
#include "insert/target.h"
#include "platform/fake/fake_platform.h"
#include "support/recorded_events.h"
#include "test_paths.h"

namespace quorvel::insert::testing {

inline constexpr platform::WindowHandle kPanel = 1001;
inline constexpr platform::WindowHandle kPractice = 65800;
inline constexpr platform::WindowHandle kRemote = 66000;
inline constexpr platform::WindowHandle kElevated = 67000;
inline constexpr const char* kFieldKey = "65800:42.1234.4.5";
inline constexpr const char* kUserText = "the user's own text";

class InsertSceneTest : public ::testing::Test {
 protected:
  ~InsertSceneTest() override {
    if (services) app::shutdown_services(*services);
  }

  // `before_start` stages the desktop before the program's services start on it.
  void load(const std::string& scene = "insert_practice.json",
            const std::function<void(platform::fake::FakeDesktop&)>& before_start = {}) {
    std::string path = QUORVEL_TEST_DATA_DIR;
    path.append("/scenes/").append(scene);
    auto loaded = platform::fake::load_fake_desktop_platform(path);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    fake = std::move(loaded.value());
    if (before_start) before_start(*fake.desktop);
    services = app::start_services(*fake.platform, sink);
  }

  platform::fake::FakeDesktop& desk() { return *fake.desktop; }
  platform::fake::FakeClock& clock() { return *fake.clock; }
  InsertWorker& worker() { return *services->insert_worker; }

  InsertOutcome insert(const std::string& text, const std::string& trigger,
                       const std::string& expect_key, bool copy_on_fail) {
    auto waiter =
        worker().send_insert_job(InsertOrder{text, expect_key, trigger == "hotkey", copy_on_fail});
    EXPECT_TRUE(waiter.has_value());
    auto outcome = waiter ? waiter->wait() : std::nullopt;
    EXPECT_TRUE(outcome.has_value());
    return outcome.value_or(InsertOutcome{});
  }

  TargetInfo target() {
    auto waiter = worker().send_target_job();
    EXPECT_TRUE(waiter.has_value());
    auto reply = waiter ? waiter->wait() : std::nullopt;
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(TargetInfo{});
  }

  // A focus change, and a target job behind it so the settle is over when this returns
  // (the target job ends the 40 ms wait at once).
  void settle_focus_change() {
    worker().focus_changed();
    (void)target();
  }

  // Runs `action` on the scene's clock `ms` from now, on whichever thread moves time.
  void at(std::uint64_t ms, std::function<void()> action) {
    clock().schedule(clock().elapsed_ms() + ms, std::move(action));
  }

  // The program emptied or wrote the clipboard (trying to open it changes nothing).
  bool program_changed_clipboard() {
    using Record = platform::fake::ClipboardRecord;
    for (const auto& record : desk().clipboard_log()) {
      if (record.actor == Record::Actor::Program &&
          (record.action == Record::Action::Empty || record.action == Record::Action::Set)) {
        return true;
      }
    }
    return false;
  }

  std::vector<Json> target_changed_events() {
    std::vector<Json> out;
    for (auto& [name, payload] : sink.events()) {
      if (name == "target-changed") out.push_back(payload);
    }
    return out;
  }

  platform::fake::FakeDesktopPlatform fake;
  quorvel::testing::RecordedEvents sink;
  std::unique_ptr<app::Services> services;
};

}  // namespace quorvel::insert::testing

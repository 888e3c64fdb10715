// The delayed subclassing of the panel's child windows: nothing before two seconds, the
// panel's own-thread children after, handed to the UI thread; cancelled at shutdown.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "dock/child_subclassing.h"
#include "platform/fake/fake_monitors.h"
#include "platform/fake/fake_panel_window.h"

namespace quorvel::dock {
namespace {

using platform::fake::FakeMonitors;
using platform::fake::FakePanelWindow;
using platform::fake::kFakePanelHandle;

// Time moves only when the test says so.
class ManualClock : public platform::Clock {
 public:
  std::uint64_t now_ms() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void sleep_ms(std::uint32_t ms) override { advance(ms); }
  std::int64_t wall_time_ms() override { return static_cast<std::int64_t>(now_ms()); }
  bool wait_until_ms(std::uint64_t deadline, std::stop_token stop) override {
    std::unique_lock lock(mutex_);
    waiting_ = true;
    changed_.notify_all();
    changed_.wait(lock, stop, [&] { return now_ >= deadline; });
    return now_ >= deadline;
  }
  void advance(std::uint64_t ms) {
    std::lock_guard lock(mutex_);
    now_ += ms;
    changed_.notify_all();
  }
  void wait_for_waiter() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::uint64_t now_ = 1000;
  bool waiting_ = false;
};

class ChildSubclassingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    panel.set_children({{0x20001, true}, {0x30001, false}});
    panel.set_defer_ui_tasks(true);
    ASSERT_TRUE(placement.attach().ok());
  }
  // The waiting thread posts from its own thread; give it a moment of real time.
  std::size_t run_posted_tasks() {
    for (int i = 0; i < 500; ++i) {
      if (const auto ran = panel.run_ui_tasks()) return ran;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
  }

  ManualClock clock;
  FakeMonitors monitors;
  FakePanelWindow panel{monitors};
  PanelPlacement placement{panel};
};

TEST_F(ChildSubclassingTest, OwnThreadChildrenAreSubclassedOnTheUiThreadAfterTwoSeconds) {
  DelayedChildSubclassing delayed(placement, clock);
  clock.wait_for_waiter();
  clock.advance(1999);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(panel.run_ui_tasks(), 0u);

  clock.advance(1);
  ASSERT_EQ(run_posted_tasks(), 1u);
  EXPECT_EQ(panel.record().subclassed,
            (std::vector<platform::WindowHandle>{kFakePanelHandle, 0x20001}));
}

TEST_F(ChildSubclassingTest, ShutdownBeforeTheDelayCancelsIt) {
  {
    DelayedChildSubclassing delayed(placement, clock);
    clock.wait_for_waiter();
  }
  clock.advance(5000);
  EXPECT_EQ(panel.run_ui_tasks(), 0u);
  EXPECT_EQ(panel.record().subclassed, (std::vector<platform::WindowHandle>{kFakePanelHandle}));
}

}  // namespace
}  // namespace quorvel::dock

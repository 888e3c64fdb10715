// The virtual clock: events in time order at their own moment, background timers that wake
// only when someone else moves time, and a clock that can go away under a waiting timer.

#include "platform/fake/fake_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace quorvel::platform::fake {
namespace {

// Real-time patience for another thread to reach a state; virtual time never waits on it.
bool eventually(const std::function<bool()>& condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(FakeClock, SleepRunsDueEventsInTimeOrderAtTheirOwnMoment) {
  FakeClock clock;
  std::vector<std::string> seen;
  const auto note = [&](const char* name) {
    return [&, name] { seen.push_back(std::string(name) + "@" + std::to_string(clock.elapsed_ms())); };
  };
  clock.schedule(30, note("c"));
  clock.schedule(10, note("a"));
  clock.schedule(30, note("d"));  // same moment: after c, in the order queued
  clock.schedule(20, note("b"));
  clock.schedule(45, note("late"));

  clock.sleep_ms(40);
  EXPECT_EQ(seen, (std::vector<std::string>{"a@10", "b@20", "c@30", "d@30"}));
  EXPECT_EQ(clock.elapsed_ms(), 40u);
  EXPECT_EQ(clock.now_ms(), kFakeClockStartMs + 40);
  clock.sleep_ms(5);
  EXPECT_EQ(seen.back(), "late@45");
}

TEST(FakeClock, AnEventQueuedByAnEventRunsInTheSameMoveWhenDue) {
  FakeClock clock;
  std::vector<std::uint64_t> seen;
  clock.schedule(10, [&] {
    seen.push_back(clock.elapsed_ms());
    clock.schedule(clock.elapsed_ms() + 15, [&] { seen.push_back(clock.elapsed_ms()); });
  });
  clock.advance(100);
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{10, 25}));
  EXPECT_EQ(clock.elapsed_ms(), 100u);
}

TEST(FakeClock, BackgroundTimerWakesOnlyWhenTimeIsMovedPastItsDeadline) {
  FakeClock clock;
  const std::uint64_t deadline = clock.now_ms() + 120'000;
  auto fired = std::async(std::launch::async, [&] { return clock.wait_until_ms(deadline, {}); });
  ASSERT_TRUE(eventually([&] { return clock.waiters() == 1; }));

  clock.advance(119'999);
  EXPECT_EQ(fired.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  EXPECT_EQ(clock.elapsed_ms(), 119'999u) << "the waiting timer must not move time itself";

  clock.sleep_ms(1);  // any thread's sleep moves it too
  ASSERT_EQ(fired.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_TRUE(fired.get());
  EXPECT_EQ(clock.waiters(), 0);
}

TEST(FakeClock, BackgroundTimerReturnsFalseWhenStopped) {
  FakeClock clock;
  std::stop_source stop;
  auto fired = std::async(std::launch::async, [&] { return clock.wait_until_ms(clock.now_ms() + 1000, stop.get_token()); });
  ASSERT_TRUE(eventually([&] { return clock.waiters() == 1; }));
  stop.request_stop();
  ASSERT_EQ(fired.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_FALSE(fired.get());
  EXPECT_EQ(clock.elapsed_ms(), 0u);
}

TEST(FakeClock, DeadlineAlreadyPassedReturnsAtOnce) {
  FakeClock clock;
  clock.advance(50);
  EXPECT_TRUE(clock.wait_until_ms(clock.now_ms() - 10, {}));
  EXPECT_TRUE(clock.wait_until_ms(clock.now_ms(), {}));
}

TEST(FakeClock, DestroyingTheClockReleasesAWaitingTimer) {
  auto clock = std::make_unique<FakeClock>();
  FakeClock* raw = clock.get();
  auto fired = std::async(std::launch::async, [raw] { return raw->wait_until_ms(kFakeClockStartMs + 1000, {}); });
  ASSERT_TRUE(eventually([&] { return clock->waiters() == 1; }));
  clock.reset();
  ASSERT_EQ(fired.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_FALSE(fired.get());
}

TEST(FakeClock, ConcurrentSleepersShareOneTimeAndEveryEventRunsOnce) {
  FakeClock clock;
  std::atomic<int> runs{0};
  for (std::uint64_t at = 1; at <= 200; ++at) clock.schedule(at, [&] { ++runs; });
  std::thread other([&] {
    for (int i = 0; i < 100; ++i) clock.sleep_ms(1);
  });
  for (int i = 0; i < 100; ++i) clock.sleep_ms(1);
  other.join();
  EXPECT_EQ(clock.elapsed_ms(), 200u);
  EXPECT_EQ(runs.load(), 200);
}

TEST(FakeClock, RealModeFollowsTheSteadyClockAndRunsDueEventsOnCatchUp) {
  FakeClock clock(ClockMode::Real);
  std::atomic<int> runs{0};
  std::atomic<std::uint64_t> ran_at{0};
  clock.schedule(5, [&] {
    ran_at = clock.elapsed_ms();
    ++runs;
  });
  const std::uint64_t before = clock.now_ms();
  clock.sleep_ms(5);
  EXPECT_GE(clock.now_ms() - before, 5u);
  // The sleep's catch-up and the ticker both run due events; when they meet, the one that
  // is already moving runs it and the other returns at once, so wait for it to land.
  ASSERT_TRUE(eventually([&] { return runs.load() == 1; }));
  EXPECT_GE(ran_at.load(), 5u) << "never before its moment";

  const std::uint64_t before_advance = clock.elapsed_ms();
  clock.advance(10'000);  // real time cannot be pushed; it only catches up
  EXPECT_LT(clock.elapsed_ms() - before_advance, 5'000u);
  EXPECT_EQ(runs.load(), 1) << "a due event runs once";
}

TEST(FakeClock, RealModeRunsDueEventsWithoutAnyCall) {
  FakeClock clock(ClockMode::Real);
  std::atomic<bool> ran{false};
  clock.schedule(10, [&] { ran = true; });
  EXPECT_TRUE(eventually([&] { return ran.load(); }));
}

}  // namespace
}  // namespace quorvel::platform::fake

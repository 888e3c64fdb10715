#include "platform/fake/fake_clock.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace quorvel::platform::fake {
namespace {

TEST(FakeClock, SleepMovesVirtualTimeAndWakesTimersAtTheirDeadline) {
  FakeClock clock(1000);
  auto timer = std::async(std::launch::async, [&] { return clock.wait_until_ms(120'000, {}); });
  clock.sleep_ms(119'999);
  EXPECT_EQ(timer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  EXPECT_EQ(clock.now_ms(), 119'999u);
  EXPECT_EQ(clock.wall_time_ms(), 1000 + 119'999);
  clock.advance_ms(1);
  EXPECT_TRUE(timer.get());
}

TEST(FakeClock, StoppedTimerReturnsFalseWithoutMovingTime) {
  FakeClock clock;
  std::stop_source stop;
  auto timer = std::async(std::launch::async, [&] { return clock.wait_until_ms(5, stop.get_token()); });
  stop.request_stop();
  EXPECT_FALSE(timer.get());
  EXPECT_EQ(clock.now_ms(), 0u);
}

}  // namespace
}  // namespace quorvel::platform::fake

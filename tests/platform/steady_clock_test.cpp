// The real clock's timer wait, on every desktop: it ends at its deadline, and a stop asked
// from another thread ends it early (the thread can be joined when the program quits).

#include "platform/api/steady_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stop_token>

namespace quorvel::platform {
namespace {

using namespace std::chrono_literals;

TEST(SteadyClock, AWaitEndsAtItsDeadline) {
  SteadyClock clock;
  EXPECT_TRUE(clock.wait_until_ms(clock.now_ms() - 1, {}));
  const std::uint64_t deadline = clock.now_ms() + 30;
  EXPECT_TRUE(clock.wait_until_ms(deadline, {}));
  EXPECT_GE(clock.now_ms(), deadline);
}

TEST(SteadyClock, AStopEndsAWaitEarly) {
  SteadyClock clock;
  std::stop_source asked_before;
  asked_before.request_stop();
  EXPECT_FALSE(clock.wait_until_ms(clock.now_ms() + 60'000, asked_before.get_token()));

  // Many rounds, since a lost wake-up shows only now and then.
  for (int round = 0; round < 50; ++round) {
    std::stop_source stop;
    auto waited = std::async(std::launch::async, [&] { return clock.wait_until_ms(clock.now_ms() + 60'000, stop.get_token()); });
    if (round % 2 == 0) std::this_thread::sleep_for(1ms);
    stop.request_stop();
    ASSERT_EQ(waited.wait_for(10s), std::future_status::ready) << "round " << round << ": the stop was never seen";
    EXPECT_FALSE(waited.get());
  }
}

}  // namespace
}  // namespace quorvel::platform

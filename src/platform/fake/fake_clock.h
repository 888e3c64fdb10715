#pragma once
// A virtual clock: time moves only when someone sleeps on it or a test advances it, so
// waits in the logic take no real time on the fake desktop. Background timers
// (wait_until_ms) wake when that moved time reaches their deadline.

#include <condition_variable>
#include <mutex>

#include "platform/api/clock.h"

namespace quorvel::platform::fake {

class FakeClock final : public Clock {
 public:
  // Wall time at virtual time zero (milliseconds since the Unix epoch).
  explicit FakeClock(std::int64_t wall_start_ms = 1'767'225'600'000);  // 2026-01-01T00:00Z

  std::uint64_t now_ms() override;
  // Returns at once, with the virtual time moved on by `ms`.
  void sleep_ms(std::uint32_t ms) override;
  std::int64_t wall_time_ms() override;
  bool wait_until_ms(std::uint64_t deadline_ms, std::stop_token stop) override;

  void advance_ms(std::uint64_t ms);

 private:
  std::mutex mutex_;
  std::condition_variable_any moved_;
  std::uint64_t now_ = 0;
  const std::int64_t wall_start_ms_;
};

}  // namespace quorvel::platform::fake

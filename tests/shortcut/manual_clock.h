#pragma once
// A clock whose time moves only when someone sleeps on it, so waits take no real time.

#include <atomic>
#include <cstdint>

#include "platform/api/clock.h"

namespace quorvel::shortcut::testing {

class ManualClock : public platform::Clock {
 public:
  std::uint64_t now_ms() override { return now_.load(); }
  void sleep_ms(std::uint32_t ms) override { now_ += ms; }
  std::int64_t wall_time_ms() override { return 1'700'000'000'000 + static_cast<std::int64_t>(now_.load()); }

 private:
  std::atomic<std::uint64_t> now_{1000};
};

}  // namespace quorvel::shortcut::testing

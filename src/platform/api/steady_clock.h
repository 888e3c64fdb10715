#pragma once
// The real clock, the same on every desktop: the steady clock for time, the thread's sleep
// for pacing, the system clock for the wall time.

#include <chrono>
#include <thread>

#include "platform/api/clock.h"

namespace quorvel::platform {

class SteadyClock final : public Clock {
 public:
  std::uint64_t now_ms() override {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  void sleep_ms(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  std::int64_t wall_time_ms() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  }
};

}  // namespace quorvel::platform

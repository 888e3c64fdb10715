#pragma once
// The real clock on Windows: the steady clock for time, the thread's sleep for pacing.

#include "platform/api/clock.h"

namespace quorvel::platform::windows {

class SteadyClock final : public Clock {
 public:
  std::uint64_t now_ms() override;
  void sleep_ms(std::uint32_t ms) override;
  std::int64_t wall_time_ms() override;
};

}  // namespace quorvel::platform::windows

/*
 * Declares the Linux Clock: two time readings and a sleep, all counted in milliseconds.
 */
#pragma once

#include "platform/api/clock.h"

namespace quorvel::platform::linux_desktop {

class SteadyClock final : public Clock {
 public:
  std::uint64_t now_ms() override;
  void sleep_ms(std::uint32_t ms) override;
  std::int64_t wall_time_ms() override;
};

}  // namespace quorvel::platform::linux_desktop

#pragma once
// Every wait in the program's logic goes through the Clock, so the fake desktop can run
// a 600 ms read-back in microseconds on its virtual time.

#include <cstdint>

namespace quorvel::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic milliseconds since an arbitrary start.
  virtual std::uint64_t now_ms() = 0;
  virtual void sleep_ms(std::uint32_t ms) = 0;
  // Milliseconds since the Unix epoch.
  virtual std::int64_t wall_time_ms() = 0;
};

}  // namespace quorvel::platform

#pragma once
// Every wait in the program's logic goes through the Clock, so the fake desktop can run
// a 600 ms read-back in microseconds on its virtual time.
//
// Two kinds of waiting: sleep_ms paces the caller's own work (a poll, a settle); on the
// fake desktop it moves virtual time forward. wait_until_ms is a timer on a background
// thread (the 120-second clipboard clearing); on the fake desktop it never moves time
// itself but wakes when someone else's sleep or the test moves time past its deadline.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stop_token>
#include <thread>

namespace quorvel::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic milliseconds since an arbitrary start.
  virtual std::uint64_t now_ms() = 0;
  virtual void sleep_ms(std::uint32_t ms) = 0;
  // Milliseconds since the Unix epoch.
  virtual std::int64_t wall_time_ms() = 0;

  // Blocks until now_ms() >= deadline_ms (true) or until `stop` is requested (false).
  // Real clocks wait in real time; the default serves any clock whose now_ms follows
  // real time.
  virtual bool wait_until_ms(std::uint64_t deadline_ms, std::stop_token stop) {
    // The stop is looked at between short sleeps rather than woken by a stop callback: the
    // C++ library of the Windows build (MinGW's, GCC 12) can lose the wake-up that ending a
    // stop callback waits for, which left the thread unjoinable when the program quit.
    // A stop is seen within kStopLookMs; the waits are long and rare (the clipboard's
    // clearing, the next update check), so the wake-ups cost nothing that shows.
    while (!stop.stop_requested()) {
      const std::uint64_t now = now_ms();
      if (now >= deadline_ms) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::uint64_t>(deadline_ms - now, kStopLookMs)));
    }
    return false;
  }

  static constexpr std::uint64_t kStopLookMs = 100;
};

}  // namespace quorvel::platform

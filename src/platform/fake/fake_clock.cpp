#include "platform/fake/fake_clock.h"

namespace quorvel::platform::fake {

FakeClock::FakeClock(std::int64_t wall_start_ms) : wall_start_ms_(wall_start_ms) {}

std::uint64_t FakeClock::now_ms() { return now_.load(); }

void FakeClock::sleep_ms(std::uint32_t ms) { advance_ms(ms); }

std::int64_t FakeClock::wall_time_ms() {
  return wall_start_ms_ + static_cast<std::int64_t>(now_.load());
}

void FakeClock::advance_ms(std::uint64_t ms) { now_.fetch_add(ms); }

}  // namespace quorvel::platform::fake

#include "platform/fake/fake_clock.h"

namespace quorvel::platform::fake {

FakeClock::FakeClock(std::int64_t wall_start_ms) : wall_start_ms_(wall_start_ms) {}

std::uint64_t FakeClock::now_ms() {
  std::lock_guard lock(mutex_);
  return now_;
}

void FakeClock::sleep_ms(std::uint32_t ms) { advance_ms(ms); }

std::int64_t FakeClock::wall_time_ms() {
  std::lock_guard lock(mutex_);
  return wall_start_ms_ + static_cast<std::int64_t>(now_);
}

bool FakeClock::wait_until_ms(std::uint64_t deadline_ms, std::stop_token stop) {
  std::unique_lock lock(mutex_);
  return moved_.wait(lock, stop, [&] { return now_ >= deadline_ms; });
}

void FakeClock::advance_ms(std::uint64_t ms) {
  {
    std::lock_guard lock(mutex_);
    now_ += ms;
  }
  moved_.notify_all();
}

}  // namespace quorvel::platform::fake

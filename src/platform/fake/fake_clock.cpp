#include "platform/fake/fake_clock.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>
#include <utility>

namespace quorvel::platform::fake {

struct FakeClock::State {
  explicit State(ClockMode m) : mode(m), real_start(std::chrono::steady_clock::now()) {}

  std::uint64_t elapsed_locked() const {
    if (mode == ClockMode::Virtual) return virtual_elapsed;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - real_start)
                                          .count());
  }

  const ClockMode mode;
  const std::chrono::steady_clock::time_point real_start;
  // One mover at a time, so actions run in time order; recursive because an action's
  // listener may itself sleep.
  std::recursive_mutex moving;
  std::mutex mutex;  // guards everything below
  std::condition_variable moved;
  std::uint64_t virtual_elapsed = 0;
  bool closed = false;
  int waiters = 0;
  std::uint64_t next_order = 0;
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::function<void()>> queue;  // (at, order)
};

namespace {

// Real mode's catch-up between calls: foreground changes and other timeline events reach
// the shortcut loop's hooks on time even while the program makes no call into the desktop.
constexpr auto kRealTick = std::chrono::milliseconds(5);
// Waits look at their stop token this often. No stop callback is registered: with MinGW's
// C++ library a callback removed while another thread runs it can wait for ever (its
// atomic wait loses the wake-up), which hung these waits under Wine.
constexpr auto kStopPoll = std::chrono::milliseconds(20);

}  // namespace

FakeClock::FakeClock(ClockMode mode) : state_(std::make_shared<State>(mode)) {
  if (mode != ClockMode::Real) return;
  ticker_ = std::jthread([state = state_] {
    std::unique_lock lock(state->mutex);
    while (!state->closed) {
      state->moved.wait_for(lock, kRealTick);
      if (state->closed) break;
      lock.unlock();
      run_due_on(*state);
      lock.lock();
    }
  });
}

FakeClock::~FakeClock() {
  {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
  }
  state_->moved.notify_all();
  if (ticker_.joinable()) {
    // The last owner may let go inside an action the ticker runs; it cannot join itself.
    if (ticker_.get_id() == std::this_thread::get_id()) {
      ticker_.detach();
    } else {
      ticker_.join();
    }
  }
}

ClockMode FakeClock::mode() const { return state_->mode; }

std::uint64_t FakeClock::elapsed_ms() {
  std::lock_guard lock(state_->mutex);
  return state_->elapsed_locked();
}

std::uint64_t FakeClock::now_ms() { return kFakeClockStartMs + elapsed_ms(); }

std::int64_t FakeClock::wall_time_ms() {
  return kFakeWallStartMs + static_cast<std::int64_t>(elapsed_ms());
}

void FakeClock::sleep_ms(std::uint32_t ms) {
  if (state_->mode == ClockMode::Real) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    run_due();
    return;
  }
  advance(ms);
}

void FakeClock::advance(std::uint64_t ms) {
  if (state_->mode == ClockMode::Real) {
    run_due();
    return;
  }
  std::lock_guard moving(state_->moving);
  std::uint64_t target;
  {
    std::lock_guard lock(state_->mutex);
    target = state_->virtual_elapsed + ms;
  }
  advance_state_to(*state_, target);
}

void FakeClock::advance_state_to(State& state, std::uint64_t target) {
  std::lock_guard moving(state.moving);
  for (;;) {
    std::function<void()> action;
    {
      std::lock_guard lock(state.mutex);
      auto first = state.queue.begin();
      if (first != state.queue.end() && first->first.first <= target) {
        if (state.mode == ClockMode::Virtual) {
          state.virtual_elapsed = std::max(state.virtual_elapsed, first->first.first);
        }
        action = std::move(first->second);
        state.queue.erase(first);
      } else if (state.mode == ClockMode::Virtual) {
        state.virtual_elapsed = std::max(state.virtual_elapsed, target);
      }
    }
    state.moved.notify_all();
    if (!action) return;
    action();
  }
}

void FakeClock::run_due() { run_due_on(*state_); }

void FakeClock::run_due_on(State& state) {
  // Whoever is moving time runs the due actions; a caller reached from one of those actions
  // on another thread (a hook that reads the desktop) must not wait for it.
  std::unique_lock moving(state.moving, std::try_to_lock);
  if (!moving) return;
  std::uint64_t now;
  {
    std::lock_guard lock(state.mutex);
    now = state.elapsed_locked();
  }
  advance_state_to(state, now);
}

void FakeClock::schedule(std::uint64_t elapsed_at_ms, std::function<void()> action) {
  std::lock_guard lock(state_->mutex);
  state_->queue.emplace(std::make_pair(elapsed_at_ms, state_->next_order++), std::move(action));
}

bool FakeClock::wait_until_ms(std::uint64_t deadline_ms, std::stop_token stop) {
  // Keep the state alive on our own: the clock may be destroyed while we wait.
  const std::shared_ptr<State> state = state_;
  if (state->mode == ClockMode::Real) {
    bool reached = false;
    while (!stop.stop_requested()) {
      const std::uint64_t now = now_ms();
      if (now >= deadline_ms) {
        reached = true;
        break;
      }
      std::unique_lock lock(state->mutex);
      if (state->closed) return false;
      state->moved.wait_for(lock, std::min<std::chrono::milliseconds>(
                                      std::chrono::milliseconds(deadline_ms - now), kStopPoll));
    }
    run_due();
    return reached;
  }
  std::unique_lock lock(state->mutex);
  ++state->waiters;
  const auto done = [&] {
    return state->closed || kFakeClockStartMs + state->virtual_elapsed >= deadline_ms;
  };
  while (!done() && !stop.stop_requested()) state->moved.wait_for(lock, kStopPoll);
  --state->waiters;
  return !state->closed && kFakeClockStartMs + state->virtual_elapsed >= deadline_ms;
}

int FakeClock::waiters() {
  std::lock_guard lock(state_->mutex);
  return state_->waiters;
}

}  // namespace quorvel::platform::fake

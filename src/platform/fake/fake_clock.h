#pragma once
// The fake desktop's clock, with a queue of timed actions (the scene's timeline, delayed
// pastes, delayed foreground changes).
//
// Virtual mode (tests): time stands still until someone moves it. sleep_ms(n) and
// advance(n) move it by n, stepping to each queued action's moment in time order and
// running it there; wait_until_ms never moves time, it wakes when time passes its
// deadline, so a background timer fires exactly when a test (or another thread's sleep)
// carries the clock past it. Every thread that sleeps moves the one shared time.
//
// Real mode (quorvel-bridge --scene): time is the steady clock since construction; queued
// actions run when they are due, on a ticker thread every 5 ms, at calls into the fake
// desktop and after sleeps.
//
// Actions run on the thread that moved time, outside the clock's locks; they must not
// sleep. Thread-safe throughout.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "platform/api/clock.h"

namespace quorvel::platform::fake {

enum class ClockMode { Virtual, Real };

// now_ms() at the start of a scene: far from 0, so "0 means none" slips show up.
inline constexpr std::uint64_t kFakeClockStartMs = 1'000'000;
// wall_time_ms() at the start of a scene: 2026-01-05 09:00:00 UTC.
inline constexpr std::int64_t kFakeWallStartMs = 1'767'603'600'000;

class FakeClock final : public Clock {
 public:
  explicit FakeClock(ClockMode mode = ClockMode::Virtual);
  ~FakeClock() override;  // wakes every waiter with false

  std::uint64_t now_ms() override;
  void sleep_ms(std::uint32_t ms) override;
  std::int64_t wall_time_ms() override;
  bool wait_until_ms(std::uint64_t deadline_ms, std::stop_token stop) override;

  ClockMode mode() const;
  // Milliseconds since the scene started (the timeline's "at").
  std::uint64_t elapsed_ms();
  // Moves virtual time by `ms`, running due actions on the way (virtual mode). In real mode
  // it runs the due actions only: real time cannot be pushed.
  void advance(std::uint64_t ms);
  // Queues an action for the moment `elapsed_at_ms` (scene time). Actions at the same
  // moment run in the order they were queued; one already due runs at the next move.
  void schedule(std::uint64_t elapsed_at_ms, std::function<void()> action);
  // Runs every queued action that is due now (real mode's catch-up; harmless in virtual).
  void run_due();
  // Threads blocked in wait_until_ms right now.
  int waiters();

 private:
  struct State;
  static void advance_state_to(State& state, std::uint64_t target_elapsed);
  static void run_due_on(State& state);
  std::shared_ptr<State> state_;
  std::jthread ticker_;  // real mode only
};

// The Clock handed to the program: forwards to the shared FakeClock, so the fake desktop and
// the tests can keep it alive and reach it.
class ClockView final : public Clock {
 public:
  explicit ClockView(std::shared_ptr<FakeClock> clock) : clock_(std::move(clock)) {}
  std::uint64_t now_ms() override { return clock_->now_ms(); }
  void sleep_ms(std::uint32_t ms) override { clock_->sleep_ms(ms); }
  std::int64_t wall_time_ms() override { return clock_->wall_time_ms(); }
  bool wait_until_ms(std::uint64_t deadline_ms, std::stop_token stop) override {
    return clock_->wait_until_ms(deadline_ms, std::move(stop));
  }

 private:
  std::shared_ptr<FakeClock> clock_;
};

}  // namespace quorvel::platform::fake

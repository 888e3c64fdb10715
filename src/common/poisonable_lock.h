#pragma once
// One lock around data that a holder may leave half-written: a step that throws while
// holding it poisons it for the rest of its life. From then on no step runs under it, and
// each caller gets the answer it gave for a poisoned lock (defaults, nothing, a fixed error).
// Any thread; the lock is held only for the step itself.

#include <exception>
#include <mutex>
#include <utility>

namespace quorvel {

class PoisonableLock {
 public:
  // Runs `step` under the lock and answers its result; `refused()` when the lock is
  // poisoned. An exception from `step` passes through and leaves the lock as it was: use it
  // for steps that cannot leave the data half-written (reads, moves that cannot fail).
  template <typename Step, typename Refused>
  auto read(Step&& step, Refused&& refused) const -> decltype(step()) {
    std::lock_guard lock(mutex_);
    if (poisoned_) return refused();
    return step();
  }

  // Runs `step` under the lock and answers its result; `refused()` when the lock is
  // poisoned. An exception from `step` poisons the lock, and `failed(error)` answers, still
  // under the lock so that it can drop what the step left behind.
  template <typename Step, typename Refused, typename Failed>
  auto run(Step&& step, Refused&& refused, Failed&& failed) const -> decltype(step()) {
    std::lock_guard lock(mutex_);
    if (poisoned_) return refused();
    try {
      return step();
    } catch (...) {
      poisoned_ = true;
      return failed(std::current_exception());
    }
  }

  // As above; a failed step answers as a poisoned lock does.
  template <typename Step, typename Refused>
  auto run(Step&& step, Refused&& refused) const -> decltype(step()) {
    return run(std::forward<Step>(step), refused, [&](const std::exception_ptr&) { return refused(); });
  }

  bool poisoned() const {
    std::lock_guard lock(mutex_);
    return poisoned_;
  }

 private:
  mutable std::mutex mutex_;
  mutable bool poisoned_ = false;
};

}  // namespace quorvel

#pragma once
// A single-use reply channel between the insertion worker and one waiting caller. The
// sending end answers at most once; dropping it unanswered closes the channel, so a waiter
// never hangs on a job the worker let go of.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace quorvel::insert {

namespace detail {
template <typename T>
struct ReplyState {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<T> value;
  bool closed = false;
};
}  // namespace detail

template <typename T>
class ReplySender {
 public:
  explicit ReplySender(std::shared_ptr<detail::ReplyState<T>> state) : state_(std::move(state)) {}
  ReplySender(ReplySender&&) noexcept = default;
  ReplySender& operator=(ReplySender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ReplySender(const ReplySender&) = delete;
  ReplySender& operator=(const ReplySender&) = delete;
  ~ReplySender() { close(); }

  void send(T value) {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->closed) state_->value = std::move(value);
      state_->closed = true;
    }
    state_->ready.notify_all();
    state_.reset();
  }

 private:
  void close() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->closed = true;
    }
    state_->ready.notify_all();
    state_.reset();
  }

  std::shared_ptr<detail::ReplyState<T>> state_;
};

template <typename T>
class ReplyWaiter {
 public:
  explicit ReplyWaiter(std::shared_ptr<detail::ReplyState<T>> state) : state_(std::move(state)) {}

  // The reply, or nullopt when the sending end was dropped without one.
  std::optional<T> wait() {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, [&] { return state_->closed; });
    return std::move(state_->value);
  }

  // As wait(), but gives up after `timeout` of real time.
  std::optional<T> wait_for(std::chrono::milliseconds timeout) {
    std::unique_lock lock(state_->mutex);
    if (!state_->ready.wait_for(lock, timeout, [&] { return state_->closed; })) return std::nullopt;
    return std::move(state_->value);
  }

 private:
  std::shared_ptr<detail::ReplyState<T>> state_;
};

template <typename T>
std::pair<ReplySender<T>, ReplyWaiter<T>> make_reply() {
  auto state = std::make_shared<detail::ReplyState<T>>();
  return {ReplySender<T>(state), ReplyWaiter<T>(state)};
}

}  // namespace quorvel::insert

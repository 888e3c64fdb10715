#pragma once
// A first-in first-out queue behind one lock, for any number of producers and one consumer
// thread. The lock is held only to push or pop one item; a consumer may wait for the next.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace quorvel {

template <typename T>
class LockedQueue {
 public:
  // False when the queue is closed; the item is then dropped.
  bool push(T item) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      items_.push_back(std::move(item));
    }
    arrived_.notify_one();
    return true;
  }

  // The oldest item, waiting as long as needed; nullopt once closed and drained.
  std::optional<T> wait_pop() {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [&] { return closed_ || !items_.empty(); });
    return pop_locked();
  }

  // The oldest item if one is queued now.
  std::optional<T> try_pop() {
    std::lock_guard lock(mutex_);
    return pop_locked();
  }

  // Later pushes fail; items already queued are still popped.
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    arrived_.notify_all();
  }

 private:
  std::optional<T> pop_locked() {
    if (items_.empty()) return std::nullopt;
    T item = std::move(items_.front());
    items_.pop_front();
    return item;
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<T> items_;
  bool closed_ = false;
};

}  // namespace quorvel

/*
 * Worker threads take tasks from one queue in arrival order, and extra workers start when the idle
 * ones cannot cover the queue. The mutex guards the queue, the counters and the worker list, and
 * is released while a task runs.
 */
#include "bridge/async_runtime.h"

namespace quorvel::bridge {

AsyncRuntime::AsyncRuntime(std::size_t pooled_workers, std::size_t max_workers)
    : max_workers_(max_workers < pooled_workers ? pooled_workers : max_workers) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < pooled_workers; ++i) workers_.emplace_back([this] { work(); });
}

AsyncRuntime::~AsyncRuntime() { shutdown(); }

void AsyncRuntime::spawn(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  queue_.push_back(std::move(task));
  // A notified worker counts as idle until it wakes, so idle workers are compared with queued
  // tasks: one idle and two queued starts another.
  if (idle_workers_ < queue_.size() && workers_.size() < max_workers_) {
    workers_.emplace_back([this] { work(); });
  }
  wake_.notify_one();
}

void AsyncRuntime::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_workers_;
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_workers_;
    if (queue_.empty()) return;  // stopping and drained
    auto task = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    task();
    lock.lock();
    --running_;
    if (queue_.empty() && running_ == 0) idle_.notify_all();
  }
}

void AsyncRuntime::shutdown() {
  std::vector<std::thread> workers;
  {
    std::unique_lock lock(mutex_);
    // Tasks may still spawn others during this wait. A task must not call shutdown, since it would
    // wait for itself.
    idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
    stopping_ = true;
    workers.swap(workers_);
  }
  wake_.notify_all();
  for (auto& worker : workers) {
    if (worker.joinable()) worker.join();
  }
}

}  // namespace quorvel::bridge

/*
 * Passes jobs from sending threads to a receiver in arrival order; one mutex guards both the queue
 * and the closed flag.
 */
#include "insert/job_channel.h"

#include <utility>

namespace quorvel::insert {

bool JobChannel::send(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    queue_.push_back(std::move(job));
  }
  arrived_.notify_one();
  return true;
}

std::optional<Job> JobChannel::receive() {
  std::unique_lock lock(mutex_);
  arrived_.wait(lock, [&] { return closed_ || !queue_.empty(); });
  // An empty queue here means the channel was closed, so jobs queued before the close are still
  // handed out first.
  if (queue_.empty()) return std::nullopt;
  Job job = std::move(queue_.front());
  queue_.pop_front();
  return job;
}

std::optional<Job> JobChannel::try_receive() {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return std::nullopt;
  Job job = std::move(queue_.front());
  queue_.pop_front();
  return job;
}

void JobChannel::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  arrived_.notify_all();
}

}  // namespace quorvel::insert

#pragma once
// Runs asynchronous commands off the UI thread. A few pooled workers take short tasks;
// when all are busy with blocking waits, extra workers are started so that no command
// waits behind another one's blocking call.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvel::bridge {

class AsyncRuntime {
 public:
  explicit AsyncRuntime(std::size_t pooled_workers = 4, std::size_t max_workers = 64);
  ~AsyncRuntime();
  AsyncRuntime(const AsyncRuntime&) = delete;
  AsyncRuntime& operator=(const AsyncRuntime&) = delete;

  // Queues the task. Tasks must not throw; the registry wraps handlers so they cannot.
  void spawn(std::function<void()> task);

  // Waits until every queued and running task has ended, then stops the workers.
  void shutdown();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> workers_;
  std::size_t idle_workers_ = 0;
  std::size_t running_ = 0;
  std::size_t max_workers_;
  bool stopping_ = false;
};

}  // namespace quorvel::bridge

/*
 * Runs posted calls in order on one worker thread and, separately, lets callers wait a bounded
 * time for an answer. KeyringThread keeps its state in a Queue that the worker also owns, so the
 * worker can go on after the object is gone. In KeyringAnswers an ask opens the question, settle
 * closes it, and await blocks in between.
 */
#include "platform/linux/keyring_thread.h"

#include <deque>
#include <thread>
#include <utility>

namespace quorvel::platform::linux_desktop {

struct KeyringThread::Queue {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::function<void()>> calls;
  bool running = false;
  bool stopping = false;
  std::thread thread;
};

KeyringThread::KeyringThread() : queue_(std::make_shared<Queue>()) {
  queue_->thread = std::thread([queue = queue_] {
    std::unique_lock lock(queue->mutex);
    for (;;) {
      queue->changed.wait(lock, [&] { return queue->stopping || !queue->calls.empty(); });
      if (queue->calls.empty()) return;
      auto call = std::move(queue->calls.front());
      queue->calls.pop_front();
      queue->running = true;
      // The call runs unlocked, so post and the destructor need not wait for it to finish.
      lock.unlock();
      call();
      lock.lock();
      queue->running = false;
    }
  });
}

KeyringThread::~KeyringThread() {
  bool stuck = false;
  {
    std::lock_guard lock(queue_->mutex);
    queue_->stopping = true;
    // A running call may never return, so its thread is detached below; the Queue lives until that
    // thread drops its copy.
    stuck = queue_->running;
    // Calls nobody waits for any more are not started.
    queue_->calls.clear();
  }
  queue_->changed.notify_all();
  if (stuck) {
    queue_->thread.detach();
  } else {
    queue_->thread.join();
  }
}

void KeyringThread::post(std::function<void()> call) {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->calls.push_back(std::move(call));
  }
  queue_->changed.notify_all();
}

bool KeyringAnswers::ask_first() {
  std::lock_guard lock(mutex_);
  // Check and change share one lock, so of two callers only one gets true.
  if (answer_.phase != KeyringAnswer::Phase::Unasked) return false;
  answer_ = KeyringAnswer{KeyringAnswer::Phase::Asking, {}, {}};
  return true;
}

bool KeyringAnswers::ask_again() {
  std::lock_guard lock(mutex_);
  if (answer_.phase == KeyringAnswer::Phase::Asking) return false;
  answer_ = KeyringAnswer{KeyringAnswer::Phase::Asking, {}, {}};
  return true;
}

void KeyringAnswers::settle(KeyringAnswer answer) {
  {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
    gave_up_ = false;
  }
  settled_.notify_all();
}

KeyringAnswer KeyringAnswers::await(std::chrono::milliseconds patience, bool& ran_out) {
  std::unique_lock lock(mutex_);
  ran_out = false;
  if (answer_.phase == KeyringAnswer::Phase::Asking && !gave_up_) {
    if (!settled_.wait_for(lock, patience, [this] { return answer_.phase != KeyringAnswer::Phase::Asking; })) {
      // Later waits return Asking at once until settle clears this flag.
      gave_up_ = true;
      ran_out = true;
    }
  }
  return answer_;
}

}  // namespace quorvel::platform::linux_desktop

#pragma once
// The insertion worker: the one thread that owns the automation client and serves, one job
// at a time, focus changes (which become `target-changed`), target requests, inserts and
// the badge's anchor requests. Callers on any thread send a job and wait for its reply.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <thread>

#include "bridge/events.h"
#include "insert/target_probe.h"
#include "insert/job_channel.h"
#include "insert/paste_delivery.h"
#include "insert/shared_insert_state.h"
#include "platform/api/platform.h"

namespace quorvel::insert {

// Focus changes settle when none arrived for this long.
inline constexpr std::uint32_t kFocusCoalesceMs = 40;
// How often the settle looks for other jobs while it waits.
inline constexpr std::uint32_t kFocusCoalescePollMs = 2;

struct WorkerParts {
  platform::Desktop* desktop = nullptr;        // without desktop or automation the worker
  platform::Automation* automation = nullptr;  // runs degraded: no targets, no pastes
  platform::Clock* clock = nullptr;
  bridge::EventSink* events = nullptr;
  std::shared_ptr<SharedInsertState> state;
  std::unique_ptr<PasteDelivery> delivery;
};

class InsertWorker {
 public:
  // Starts the thread.
  explicit InsertWorker(WorkerParts parts);
  ~InsertWorker();
  InsertWorker(const InsertWorker&) = delete;
  InsertWorker& operator=(const InsertWorker&) = delete;

  // From the focus watcher: the foreground or the focused element changed.
  void focus_changed();

  // Each sends its job and hands back the reply to wait on; nullopt when the worker has
  // stopped. A waiter whose job the worker drops gets nullopt.
  std::optional<ReplyWaiter<TargetInfo>> send_target_job();
  std::optional<ReplyWaiter<InsertOutcome>> send_insert_job(InsertOrder order);
  std::optional<ReplyWaiter<std::optional<platform::Rect>>> send_anchor_job();

  // The badge anchor, waiting at most `timeout` (real time); nullopt on time-out, without
  // a worker, or when there is nothing to point at.
  std::optional<platform::Rect> request_anchor(std::chrono::milliseconds timeout);

  // Closes the job queue; jobs already queued still run. Waits for the thread to end.
  void stop();

  std::shared_ptr<SharedInsertState> state() const { return parts_.state; }

 private:
  void run();
  void run_degraded();
  std::optional<Job> next_job();
  void settle_focus_change(platform::AutomationClient& client);
  InsertOutcome degraded_insert(const InsertOrder& order);

  WorkerParts parts_;
  LockedQueue<Job> jobs_;
  std::deque<Job> pending_;           // worker thread only
  std::optional<Json> last_emitted_;  // worker thread only
  std::thread thread_;
};

}  // namespace quorvel::insert

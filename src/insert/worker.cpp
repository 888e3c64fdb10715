/*
 * Runs a single thread that takes jobs from a locked queue and answers requests through the reply
 * sender each one carries. The send methods only queue; run does the work, or run_degraded when
 * the desktop, the automation client or the clock is unavailable. Bursts of focus changes are
 * merged in settle_focus_change, which records the latest target in the shared state for later
 * target jobs. A job it meets while waiting goes to pending_, which next_job serves before the
 * queue.
 */
#include "insert/worker.h"

#include <type_traits>
#include <utility>

#include "insert/anchor.h"
#include "insert/insert_steps.h"
#include "insert/target_resolution.h"

namespace quorvel::insert {

// The state must exist before the thread starts, because run dereferences it without a check.
InsertWorker::InsertWorker(WorkerParts parts) : parts_(std::move(parts)) {
  if (!parts_.state) parts_.state = std::make_shared<SharedInsertState>();
  thread_ = std::thread([this] { run(); });
}

InsertWorker::~InsertWorker() { stop(); }

// The thread id test keeps the worker from joining itself; a second call finds nothing left to
// join.
void InsertWorker::stop() {
  jobs_.close();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void InsertWorker::focus_changed() { jobs_.push(FocusChangedJob{}); }

std::optional<ReplyWaiter<TargetInfo>> InsertWorker::send_target_job() {
  auto [sender, waiter] = make_reply<TargetInfo>();
  if (!jobs_.push(TargetJob{std::move(sender)})) return std::nullopt;
  return std::move(waiter);
}

std::optional<ReplyWaiter<InsertOutcome>> InsertWorker::send_insert_job(InsertOrder order) {
  auto [sender, waiter] = make_reply<InsertOutcome>();
  if (!jobs_.push(InsertJob{std::move(order), std::move(sender)})) return std::nullopt;
  return std::move(waiter);
}

std::optional<ReplyWaiter<std::optional<platform::Rect>>> InsertWorker::send_anchor_job() {
  auto [sender, waiter] = make_reply<std::optional<platform::Rect>>();
  if (!jobs_.push(AnchorJob{std::move(sender)})) return std::nullopt;
  return std::move(waiter);
}

std::optional<platform::Rect> InsertWorker::request_anchor(std::chrono::milliseconds timeout) {
  auto waiter = send_anchor_job();
  if (!waiter) return std::nullopt;
  auto reply = waiter->wait_for(timeout);
  return reply ? *reply : std::nullopt;
}

// Serving pending_ first keeps the order of arrival: its job was taken off the queue before those
// still in it.
std::optional<Job> InsertWorker::next_job() {
  if (!pending_.empty()) {
    Job job = std::move(pending_.front());
    pending_.pop_front();
    return job;
  }
  return jobs_.wait_pop();
}

void InsertWorker::run() {
  if (!parts_.desktop || !parts_.automation || !parts_.clock) {
    run_degraded();
    return;
  }
  // The client is created here and not in the constructor, so that its creation and use share one
  // thread.
  auto client = parts_.automation->create_client();
  if (!client || !*client) {
    run_degraded();
    return;
  }
  platform::AutomationClient& automation = **client;
  platform::Desktop& desktop = *parts_.desktop;
  platform::Clock& clock = *parts_.clock;

  while (auto job = next_job()) {
    // The job's inspection, with its live element; released when the job ends.
    std::optional<Inspection> current;
    // A job that fails drops its reply (the caller sees "changed" or an empty
    // target); the worker carries on with the next one.
    try {
      std::visit(
          [&](auto& item) {
            using Kind = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<Kind, FocusChangedJob>) {
              settle_focus_change(automation);
            } else if constexpr (std::is_same_v<Kind, TargetJob>) {
              item.reply.send(resolve_target({desktop, automation, clock},
                                             parts_.state->latest_target(),
                                             /*refocus=*/false, current));
            } else if constexpr (std::is_same_v<Kind, InsertJob>) {
              InsertContext context{desktop, automation, clock, *parts_.state,
                                    parts_.delivery.get()};
              item.reply.send(run_insert(context, item.order, current));
            } else {
              item.reply.send(find_anchor(desktop, automation));
            }
          },
          *job);
    } catch (...) {
    }
  }
  last_emitted_.reset();
}

// Waits until focus has been quiet for kFocusCoalesceMs, then inspects once. Changes at 0 and 30
// ms settle at about 70 ms, with a single inspection.
void InsertWorker::settle_focus_change(platform::AutomationClient& automation) {
  platform::Clock& clock = *parts_.clock;
  std::uint64_t quiet_since = clock.now_ms();
  for (;;) {
    bool other_job = false;
    while (auto job = jobs_.try_pop()) {
      if (std::holds_alternative<FocusChangedJob>(*job)) {
        quiet_since = clock.now_ms();  // a newer change: it replaces this one
        continue;
      }
      // Another job ends the wait at once, so its caller does not sit through the quiet period.
      // Draining stops here too, so pending_ holds at most one job.
      pending_.push_back(std::move(*job));  // runs right after this settle
      other_job = true;
      break;
    }
    if (other_job) break;
    const std::uint64_t quiet = clock.now_ms() - quiet_since;
    if (quiet >= kFocusCoalesceMs) break;
    // The quiet time is below the limit here, so the subtraction cannot wrap; at 39 ms the sleep
    // is 1 ms.
    clock.sleep_ms(std::min<std::uint32_t>(kFocusCoalescePollMs,
                                           static_cast<std::uint32_t>(kFocusCoalesceMs - quiet)));
  }

  platform::Desktop& desktop = *parts_.desktop;
  const Inspection inspection = inspect(desktop, automation);
  // The program's own windows are not recorded, so the target left for the panel survives the
  // panel coming to the front.
  if (inspection.target.hwnd == 0 || inspection.process_id == desktop.current_process_id()) return;

  // Stored before the duplicate check, so the state is updated even when no event goes out.
  parts_.state->set_latest_target(inspection.target);
  Json record = target_record(inspection.target);
  if (last_emitted_ && *last_emitted_ == record) return;
  if (parts_.events) {
    try {
      parts_.events->emit("target-changed", record);
    } catch (...) {
      // Nobody waits for this event; a failed emit is dropped.
    }
  }
  last_emitted_ = std::move(record);
}

// No paste is attempted; the text is at most copied, and only when the order asks for it and a
// delivery exists.
InsertOutcome InsertWorker::degraded_insert(const InsertOrder& order) {
  const bool copied =
      order.copy_on_fail && parts_.delivery && parts_.delivery->copy_text(order.text);
  return {InsertStatus::NoField, copied, false};
}

void InsertWorker::run_degraded() {
  while (auto job = next_job()) {
    std::visit(
        [&](auto& item) {
          using Kind = std::decay_t<decltype(item)>;
          if constexpr (std::is_same_v<Kind, TargetJob>) {
            item.reply.send(empty_target(TargetClass::NoField));
          } else if constexpr (std::is_same_v<Kind, InsertJob>) {
            item.reply.send(degraded_insert(item.order));
          } else if constexpr (std::is_same_v<Kind, AnchorJob>) {
            item.reply.send(std::nullopt);
          }
          // Focus changes are dropped: there is nothing to inspect them with.
        },
        *job);
  }
}

}  // namespace quorvel::insert

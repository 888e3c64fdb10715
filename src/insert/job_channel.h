#pragma once
// The insertion worker's jobs and the multi-producer channel that carries them. Every job
// that wants an answer carries its own one-shot reply.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <variant>

#include "insert/insert_request.h"
#include "insert/one_shot.h"
#include "insert/target.h"
#include "platform/api/desktop_types.h"

namespace quorvel::insert {

struct FocusChangedJob {};
struct TargetJob {
  ReplySender<TargetInfo> reply;
};
struct InsertJob {
  InsertOrder order;
  ReplySender<InsertOutcome> reply;
};
struct AnchorJob {
  ReplySender<std::optional<platform::Rect>> reply;
};

using Job = std::variant<FocusChangedJob, TargetJob, InsertJob, AnchorJob>;

class JobChannel {
 public:
  // False when the channel is closed; the job (and its reply) is then dropped.
  bool send(Job job);
  // The next job, waiting as long as needed; nullopt once closed and drained.
  std::optional<Job> receive();
  // The next job if one is queued now.
  std::optional<Job> try_receive();
  // Later sends fail; jobs already queued are still received.
  void close();

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Job> queue_;
  bool closed_ = false;
};

}  // namespace quorvel::insert

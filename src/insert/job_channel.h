#pragma once
// The insertion worker's jobs, carried to it by a LockedQueue<Job>. Every job that wants an
// answer carries its own one-shot reply; a job pushed after the queue closed is dropped with
// its reply, which then answers nothing.

#include <optional>
#include <variant>

#include "common/locked_queue.h"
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

}  // namespace quorvel::insert

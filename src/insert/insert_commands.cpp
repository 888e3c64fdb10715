/*
 * Connects the page's three commands to the insert worker and the desktop. get_target and insert
 * hand a job to the worker and block on its waiter, which is why they are registered as async.
 * window_title queues nothing and answers directly on the UI thread. Argument checks are given at
 * registration, so the handlers read their arguments without testing types again.
 */
#include "insert/insert_commands.h"

#include <limits>

#include "common/utf8.h"
#include "insert/target_probe.h"
#include "insert/insert_request.h"
#include "insert/worker.h"

namespace quorvel::insert {
namespace {

std::optional<std::string> check_window_handle(const Json& value) {
  // Only whole numbers in the signed 64-bit range; 5.0 and 1e3 are floats, not handles.
  if (value.is_number_unsigned()) {
    // This branch must come first, because is_number_integer is also true for unsigned values.
    // 9223372036854775807 passes and 9223372036854775808 is refused, so the later get as int64
    // cannot wrap.
    if (value.get<std::uint64_t>() >
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return "expected a signed 64-bit integer, found a number out of range";
    }
    return std::nullopt;
  }
  if (value.is_number_integer()) return std::nullopt;
  return std::string("expected a signed 64-bit integer, found ") +
         (value.is_number_float() ? "a fractional number" : value.type_name());
}

std::optional<std::string> check_request(const Json& value) { return check_insert_request(value); }

Json get_target(InsertWorker* worker) {
  std::optional<TargetInfo> target;
  if (worker) {
    if (auto waiter = worker->send_target_job()) target = waiter->wait();
  }
  // No worker, a job not accepted and a wait without a result all end in the same no-field record.
  return target_record(target ? *target : empty_target(TargetClass::NoField));
}

bridge::Answer insert(InsertWorker* worker, const Json& request) {
  InsertOrder order = insert_order_from(request);
  // Measured before the order is moved into the worker's job. A text of exactly 100000 UTF-16
  // units still passes.
  if (utf8::utf16_length(order.text) > kMaxTextUnits) return fail(kTextTooLong);
  std::optional<InsertOutcome> outcome;
  if (worker) {
    if (auto waiter = worker->send_insert_job(std::move(order))) outcome = waiter->wait();
  }
  // A worker that is gone or dropped the job pasted nothing the page can rely on.
  return outcome_record(outcome ? *outcome : InsertOutcome{InsertStatus::Changed, false, false});
}

Json window_title(const SharedInsertState* state, platform::Desktop* desktop, std::int64_t hwnd) {
  if (hwnd == 0 || !state || !desktop) return nullptr;
  const auto latest = state->latest_target();
  // Only the window of the latest target is answered for, so the page cannot ask for the title of
  // an arbitrary handle. is_window then covers a target that has closed since.
  if (!latest || latest->hwnd != hwnd) return nullptr;
  if (!desktop->is_window(hwnd)) return nullptr;
  std::string title = desktop->window_title(hwnd);
  if (title.empty()) return nullptr;
  return Json(std::move(title));
}

}  // namespace

void register_insert_commands(bridge::Registry& registry, InsertWorker* worker, const SharedInsertState* state,
                              platform::Desktop* desktop) {
  registry.add("get_target", bridge::RunsOn::Async, {bridge::string_arg("trigger")},
               [worker](const Json&) -> bridge::Answer { return get_target(worker); });

  registry.add("insert", bridge::RunsOn::Async, {bridge::custom_arg("request", check_request)},
               [worker](const Json& args) -> bridge::Answer { return insert(worker, args["request"]); });

  registry.add("window_title", bridge::RunsOn::UiThread,
               {bridge::custom_arg("hwnd", check_window_handle)},
               [state, desktop](const Json& args) -> bridge::Answer {
                 return window_title(state, desktop, args["hwnd"].get<std::int64_t>());
               });
}

}  // namespace quorvel::insert

/*
 * Carries a driver's message to the page and brings the page's answer back, matched by an id. send
 * keeps the reply in waiting_ and emits test-command; the page's test_result call reaches
 * deliver_result, which takes the reply out and runs it. Separately, the observer appends emitted
 * events to events_ under a mutex, while waiting_ and next_id_ have no lock and rely on the UI
 * thread.
 */
#include "app/test_seam.h"

#include <chrono>

namespace quorvel::app {
namespace {

// Invalid UTF-8 is replaced instead of making dump throw.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

TestSeam::TestSeam(bridge::PageChannel& channel, bridge::Registry& registry) : channel_(channel) {
  channel_.set_event_observer([this](const std::string& name, const Json& payload) {
    std::lock_guard lock(events_mutex_);
    events_.push_back(Json::array({name, payload}));
  });
  // test_result runs on the UI thread, like the host's requests.
  registry.add("test_result", bridge::RunsOn::UiThread, {bridge::string_arg("id"), bridge::any_arg("result")},
               [this](const Json& args) -> bridge::Answer {
                 deliver_result(args["id"].get<std::string>(), args["result"]);
                 return Json(nullptr);
               });
}

TestSeam::~TestSeam() {
  // The observer captures this, so it goes before the members do.
  channel_.set_event_observer(nullptr);
  for (auto& [id, reply] : waiting_) reply(fail(kTestSeamEnding));
}

platform::TestSeamHandlers TestSeam::handlers() {
  platform::TestSeamHandlers handlers;
  handlers.send = [this](std::string_view message, Reply reply) { return send(message, std::move(reply)); };
  handlers.events = [this] { return events(); };
  handlers.first_request = [this] { return first_request(); };
  return handlers;
}

Status TestSeam::send(std::string_view message, Reply reply) {
  // The false makes a parse error a discarded value, not an exception.
  Json command = Json::parse(message.begin(), message.end(), nullptr, false);
  if (command.is_discarded()) return fail(kTestSeamNotJson);
  const std::string id = "seam-" + std::to_string(next_id_++);
  // Stored before the emit, so even an immediate answer finds its reply.
  waiting_[id] = std::move(reply);
  channel_.emit("test-command", Json{{"id", id}, {"command", std::move(command)}});
  return Status::success();
}

std::string TestSeam::events() {
  std::lock_guard lock(events_mutex_);
  return dump(events_);
}

std::string TestSeam::first_request() const {
  const auto at = channel_.first_request_at();
  if (!at) return dump(Json(nullptr));
  return dump(Json(std::chrono::duration_cast<std::chrono::milliseconds>(at->time_since_epoch()).count()));
}

void TestSeam::deliver_result(const std::string& id, const Json& result) {
  const auto found = waiting_.find(id);
  // An unknown id, or a second answer to one id, is ignored.
  if (found == waiting_.end()) return;
  Reply reply = std::move(found->second);
  // Erased before the call, so the reply runs once and may itself call send.
  waiting_.erase(found);
  reply(dump(result));
}

}  // namespace quorvel::app

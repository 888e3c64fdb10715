/*
 * Drives two child programs a line at a time: the practice program takes plain text commands, the
 * bridge takes JSON requests with ids. call() puts events that arrive before its answer into
 * events_, and wait_for_event() searches that list before reading more lines. focus() joins both
 * sides, moving the focus in one program and asking the other until it agrees.
 */
#include "test_paths.h"

#ifdef QUORVEL_PRACTICE_EXE
#include "platform/linux_desktop_session.h"

#include <thread>

namespace quorvel::testing {

// The practice program comes first; if it fails, bridge_ stays null, so call() must not be used
// unless ready() is true.
LinuxDesktopSession::LinuxDesktopSession() {
  practice_ = std::make_unique<LineChild>(QUORVEL_PRACTICE_EXE, std::vector<std::string>{});
  const auto first = practice_->read_line(std::chrono::seconds(30));
  if (first != "ready") {
    problem_ = "the practice program did not come up";
    return;
  }
  bridge_ = std::make_unique<LineChild>(QUORVEL_BRIDGE_EXE, std::vector<std::string>{"--desktop", "linux"},
                                        std::map<std::string, std::string>{
                                            {"APPDATA", (home_ / "roaming").string()},
                                            {"LOCALAPPDATA", (home_ / "local").string()}});
  const Json info = call("app_info", Json::object());
  if (!info.contains("ok")) {
    problem_ = "quorvel-bridge --desktop linux did not answer: " + info.dump();
    return;
  }
  ready_ = true;
}

Json LinuxDesktopSession::call(const std::string& command, const Json& args) {
  const int id = next_id_++;
  if (!bridge_->send(Json{{"id", id}, {"cmd", command}, {"args", args}}.dump())) return Json{{"err", "bridge gone"}};
  // Lines that are neither events nor the answer to this id are dropped, as is unparsable text,
  // which parse() returns as a discarded value. The 30 s limit applies to each line, not to the
  // whole wait.
  for (;;) {
    const auto line = bridge_->read_line(std::chrono::seconds(30));
    if (!line) return Json{{"err", "no answer from the bridge"}};
    Json message = Json::parse(*line, nullptr, false);
    if (message.is_object() && message.contains("event")) {
      events_.push_back(std::move(message));
    } else if (message.is_object() && message.value("id", Json()) == id) {
      return message;
    }
  }
}

std::optional<Json> LinuxDesktopSession::wait_for_event(const std::string& name, std::chrono::milliseconds timeout) {
  for (auto it = events_.begin(); it != events_.end(); ++it) {
    if ((*it)["event"] == name) {
      Json found = *it;
      // Drops the match and everything before it: with a, b, c stored, waiting for b leaves c.
      events_.erase(events_.begin(), it + 1);
      return found;
    }
  }
  // Stored events of other names are gone from here on, and non-matching lines read below are not
  // kept either.
  events_.clear();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    const auto line = bridge_->read_line(left);
    if (!line) return std::nullopt;
    Json message = Json::parse(*line, nullptr, false);
    if (message.is_object() && message.value("event", "") == name) return message;
  }
}

std::string LinuxDesktopSession::practice(const std::string& command) {
  if (!practice_->send(command)) return "";
  return practice_->read_line().value_or("");
}

std::string LinuxDesktopSession::field_text(const std::string& field) {
  const Json text = Json::parse(practice("get " + field), nullptr, false);
  return text.is_string() ? text.get<std::string>() : "<no answer>";
}

Json LinuxDesktopSession::focus(const std::string& field, const std::string& field_name) {
  practice("focus " + field);
  // The focus reaches the accessibility bus a moment after the program moved it.
  Json target;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  do {
    target = call("get_target", {{"trigger", "button"}}).value("ok", Json());
    // In a do-while, continue jumps to the deadline check, so a bridge that gives no target still
    // ends the loop.
    if (!target.is_object()) continue;
    if (field_name.empty() ? target["reason"] == "no-field" : target["fieldName"] == field_name) return target;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  // After 15 s the last answer is returned even if it is for another field, so an object alone
  // does not prove that the focus arrived.
  return target;
}

}  // namespace quorvel::testing
#endif

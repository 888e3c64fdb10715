#include "bridge/stdio_session.h"

#include <optional>
#include <string>

namespace quorvel::bridge {
namespace {

struct Request {
  Json id;
  std::string cmd;
  Json args;
};

// Deeper requests are refused before parsing: copying or freeing a value recurses once
// per level, and no command takes anything near this deep.
constexpr int kMaxNesting = 512;

bool nested_too_deeply(std::string_view line) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : line) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// Nullopt with `why` set when the line is not {"id": any, "cmd": string, "args": object}.
std::optional<Request> parse_request(std::string_view line, std::string& why) {
  if (nested_too_deeply(line)) {
    why = "the request is nested too deeply";
    return std::nullopt;
  }
  Json message = Json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded()) {
    why = "the line is not valid JSON";
    return std::nullopt;
  }
  if (!message.is_object()) {
    why = "a request must be a JSON object with id, cmd and args";
    return std::nullopt;
  }
  if (!message.contains("id")) {
    why = "the request has no id";
    return std::nullopt;
  }
  const auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) {
    why = "the request's cmd must be a string";
    return std::nullopt;
  }
  Json args = Json::object();
  if (const auto found = message.find("args"); found != message.end()) {
    if (!found->is_object()) {
      why = "the request's args must be an object";
      return std::nullopt;
    }
    args = *found;
  }
  return Request{message["id"], cmd->get<std::string>(), std::move(args)};
}

bool is_blank(std::string_view line) {
  return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

void StdioSession::handle_line(std::string_view line, Registry& registry) {
  if (is_blank(line)) return;
  std::string why;
  auto request = parse_request(line, why);
  if (!request) {
    write(Json{{"id", nullptr}, {"err", why}});
    return;
  }
  registry.dispatch(request->cmd, request->args, [this, id = request->id](Answer answer) {
    if (answer.ok()) {
      write(Json{{"id", id}, {"ok", std::move(answer.value())}});
    } else {
      write(Json{{"id", id}, {"err", answer.error()}});
    }
  });
}

void StdioSession::emit(const std::string& name, Json payload) {
  write(Json{{"event", name}, {"payload", std::move(payload)}});
}

void StdioSession::write(const Json& message) {
  // Replace invalid UTF-8 rather than throw: a line must always go out.
  const std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::lock_guard lock(write_mutex_);
  out_ << text << '\n';
  out_.flush();
}

}  // namespace quorvel::bridge

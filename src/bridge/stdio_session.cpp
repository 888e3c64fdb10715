/*
 * Turns request lines into registry calls and writes answers and events as single JSON lines. A
 * refused line is answered at once; a request goes to the registry, whose reply may arrive later
 * on another thread. Both paths and emit end in write, whose lock keeps lines whole.
 */
#include "bridge/stdio_session.h"

#include <algorithm>
#include <variant>

#include "bridge/request_line.h"

namespace quorvel::bridge {
namespace {

bool is_blank(std::string_view line) {
  return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

void StdioSession::handle_line(std::string_view line, Registry& registry) {
  if (is_blank(line)) return;
  auto read = read_request(line);
  if (auto* refusal = std::get_if<RequestRefusal>(&read)) {
    write(Json{{"id", std::move(refusal->id)}, {"err", std::move(refusal->why)}});
    return;
  }
  auto& request = std::get<Request>(read);
  // The callback owns the id because the request is gone once this method returns. It also holds
  // this, so the session must outlive every pending command.
  registry.dispatch(request.cmd, request.args, [this, id = std::move(request.id)](Answer answer) {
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

bool read_bounded_line(std::istream& in, std::string& line, std::size_t max_bytes) {
  line.clear();
  bool read_any = false;
  char chunk[65536];
  for (;;) {
    in.getline(chunk, sizeof chunk);
    const auto extracted = static_cast<std::size_t>(in.gcount());
    const bool full_chunk = in.fail() && !in.eof() && extracted == sizeof chunk - 1;
    const bool ended_by_feed = !in.fail() && !in.eof();
    const std::size_t stored = ended_by_feed ? extracted - 1 : extracted;
    if (extracted > 0) read_any = true;
    // Never lets the line pass max_bytes + 1: with a limit of 10 and 8 bytes held, room is 3, then
    // 0.
    const std::size_t room = max_bytes + 1 - std::min(line.size(), max_bytes + 1);
    line.append(chunk, std::min(stored, room));
    if (full_chunk) {
      // A full chunk sets failbit, and getline reads nothing more until it is cleared.
      in.clear();
      continue;
    }
    if (in.fail() && !in.eof()) return false;  // a read error
    return read_any;
  }
}

}  // namespace quorvel::bridge

#pragma once
// The page's side of the bridge played over text lines: one JSON request a line in,
// one answer or event a line out. Used by quorvel-bridge for tests, scripts and people.

#include <istream>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

#include "bridge/events.h"
#include "bridge/registry.h"

namespace quorvel::bridge {

class StdioSession : public EventSink {
 public:
  explicit StdioSession(std::ostream& out) : out_(out) {}

  // Parses one request line and dispatches it; a line that is no request is answered with
  // an error under its id when the id can be read, else under a null id. Blank lines are
  // ignored.
  void handle_line(std::string_view line, Registry& registry);

  void emit(const std::string& name, Json payload) override;

 private:
  void write(const Json& message);

  std::ostream& out_;
  std::mutex write_mutex_;
};

// Reads the next line (without its line feed) into `line`. A line longer than `max_bytes`
// is consumed whole but only its first max_bytes + 1 bytes are kept, so memory stays
// bounded and the reader of the line still sees that it was too long. False at the end of
// the input.
bool read_bounded_line(std::istream& in, std::string& line, std::size_t max_bytes);

}  // namespace quorvel::bridge

#pragma once
// The page's side of the bridge played over text lines: one JSON request a line in,
// one answer or event a line out. Used by quorvel-bridge for tests, scripts and people.

#include <mutex>
#include <ostream>
#include <string_view>

#include "bridge/events.h"
#include "bridge/registry.h"

namespace quorvel::bridge {

class StdioSession : public EventSink {
 public:
  explicit StdioSession(std::ostream& out) : out_(out) {}

  // Parses one request line and dispatches it. Blank lines are ignored.
  void handle_line(std::string_view line, Registry& registry);

  void emit(const std::string& name, Json payload) override;

 private:
  void write(const Json& message);

  std::ostream& out_;
  std::mutex write_mutex_;
};

}  // namespace quorvel::bridge

#pragma once
// Builds JSON values from parser events in time linear in the input. Ordered objects look
// member names up one by one, so the library's own reader is quadratic in the number of
// members; this builder keeps a hash index of each open object instead. Nesting is capped
// so that copying or freeing a built value can never exhaust the stack.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bridge/json.h"

namespace quorvel::bridge {

class JsonBuilder {
 public:
  explicit JsonBuilder(std::size_t max_depth) : max_depth_(max_depth) {}

  // True while a container is open.
  bool active() const { return !open_.empty(); }
  // A scalar or a finished container; true when it completed the top-level value.
  bool add(Json value);
  // Opens an array or object; false when that would nest deeper than the cap.
  bool open(Json container);
  // The name of the next member of the innermost object.
  void key(std::string name);
  // Closes the innermost container; true when that completed the top-level value.
  bool close();
  Json take() { return std::move(done_); }

 private:
  struct Frame {
    Json value;
    std::string key;
    // Member name -> position, so a repeated name replaces its value in place (the last
    // one counts, where the first one stood).
    std::unordered_map<std::string, std::size_t> positions;
  };
  std::size_t max_depth_;
  std::vector<Frame> open_;
  Json done_;
};

struct ParsedJson {
  std::optional<Json> value;  // nullopt when the text is not one JSON value
  bool too_deep = false;      // refused because it nests deeper than the cap
};

// Parses one JSON value (white space around it allowed, nothing else) with JsonBuilder.
// Never throws.
ParsedJson parse_json(std::string_view text, std::size_t max_depth);

}  // namespace quorvel::bridge

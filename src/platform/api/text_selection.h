#pragma once
// A selection or caret in a text field, as every way of reading a field reports it.

#include <cstddef>

namespace quorvel::platform {

// A selection or caret (start == end) in UTF-16 units from the start of the text; start may
// lie after end when the program reports it so.
struct TextSelection {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

}  // namespace quorvel::platform

#pragma once
// What a read of a text field yields: its whole text and, when the program tells it, the
// selection or caret.

#include <cstddef>
#include <optional>
#include <string>

namespace quorvel::verify {

// Positions in UTF-16 code units; start == end for a caret.
struct Selection {
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const Selection&) const = default;
};

struct FieldReading {
  std::u16string text;                 // line breaks as the program reports them
  std::optional<Selection> selection;  // absent when unknown
  bool operator==(const FieldReading&) const = default;
};

// An unreadable field is an empty optional.
using MaybeReading = std::optional<FieldReading>;

}  // namespace quorvel::verify

#pragma once
// What a read of a text field yields: its whole text and, when the program tells it, the
// selection or caret; and the ways a field can be read.

#include <optional>
#include <string>

#include "platform/api/text_selection.h"

namespace quorvel::verify {

struct FieldReading {
  std::u16string text;                 // line breaks as the program reports them
  std::optional<platform::TextSelection> selection;  // absent when unknown
  bool operator==(const FieldReading&) const = default;
};

// An unreadable field is an empty optional.
using MaybeReading = std::optional<FieldReading>;

// How a field is read back after a paste: chosen when the target is classified, used by
// every read of that target.
enum class ReadMethod { None, TextPattern, WindowText, ValuePattern };

}  // namespace quorvel::verify

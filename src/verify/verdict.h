#pragma once
// Judging a paste from the field's text before and after it. Pure and linear in the
// lengths of the texts.

#include <string>
#include <string_view>

#include "verify/field_reading.h"

namespace quorvel::verify {

enum class Verdict {
  Inserted,       // exactly the expected text appeared at the selection
  Partial,        // only a leading part of it appeared there
  Unchanged,      // the field's text did not change
  Indeterminate,  // the change, or its absence, cannot be attributed to the paste
  Foreign,        // the text at the selection became something else
};

const char* verdict_name(Verdict verdict);

// Every CR LF pair and every lone CR becomes one LF.
std::u16string normalise_line_breaks(std::u16string_view text);

// Drops tabs, line feeds, carriage returns and spaces from the end.
std::u16string_view trim_trailing_blanks(std::u16string_view text);

// `before` is the reading taken before the paste, `after` the text read back, `expected`
// the prepared text that was pasted. Comparisons are exact on UTF-16 code units after
// line-break normalisation.
Verdict verify(const FieldReading& before, std::u16string_view after, std::u16string_view expected);

}  // namespace quorvel::verify

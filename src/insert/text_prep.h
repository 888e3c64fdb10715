#pragma once
// Shaping the text for the field it is pasted into. Both preparations work on UTF-16 code
// units, run in linear time and never throw.

#include <string>
#include <string_view>

namespace quorvel::insert {

// For fields that accept line breaks: every LF, CR LF and lone CR becomes CR LF.
// Nothing is trimmed.
std::u16string prepare_multi_line(std::u16string_view text);

// For single-line fields: leading and trailing blank lines are dropped, and every line
// break inside (with the blanks around it and any blank lines after it) becomes one space.
// Blanks that touch no line break are kept, so "  x  " stays as it is.
std::u16string prepare_single_line(std::u16string_view text);

// The preparation the field asks for.
std::u16string prepare_for_field(std::u16string_view text, bool multi_line);

// UTF-8 in and out, for callers holding the request's text; the request's text is
// valid UTF-8 (it came from JSON), so the round trip is lossless.
std::string prepare_for_field_utf8(std::string_view text, bool multi_line);

}  // namespace quorvel::insert

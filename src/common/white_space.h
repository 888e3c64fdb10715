#pragma once
// Trimming by the Unicode White_Space property (not just ASCII blanks): people paste
// no-break and ideographic spaces as readily as ordinary ones.

#include <string_view>

namespace quorvel::text {

// True for the code points with the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// `bytes` without leading and trailing White_Space characters. Works on UTF-8; malformed
// bytes are never white space and stop the trimming where they stand.
std::string_view trim_white_space(std::string_view bytes);

}  // namespace quorvel::text

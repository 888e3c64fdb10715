#pragma once
// The clipboard's Unicode text (CF_UNICODETEXT) as bytes: UTF-16 little-endian with a
// terminating NUL unit. One codec for every desktop, the engine and the tests.

#include <string>
#include <string_view>

namespace quorvel::clipboard_text {

// The text's UTF-16LE bytes followed by one NUL unit.
std::string encode(std::u16string_view text);

// The UTF-16LE units up to the first NUL unit (all of them when there is none); a trailing
// odd byte is ignored. Surrogates are passed on as they are, paired or not.
std::u16string decode(std::string_view bytes);

}  // namespace quorvel::clipboard_text

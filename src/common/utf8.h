#pragma once
// UTF-8 / UTF-16 helpers shared by the settings loader, the vault and the insertion engine.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::utf8 {

// True when `bytes` is well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid(std::string_view bytes);

// Number of UTF-16 code units the text needs (a character above U+FFFF counts 2).
// The text must be valid UTF-8.
std::size_t utf16_length(std::string_view text);

std::u16string to_utf16(std::string_view text);

// Nullopt when the UTF-16 text holds an unpaired surrogate.
std::optional<std::string> from_utf16(std::u16string_view text);

}  // namespace quorvel::utf8

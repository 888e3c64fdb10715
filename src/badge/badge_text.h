#pragma once
// The badge's text: how much of it is kept and how it splits into lines.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::badge {

inline constexpr std::size_t kBadgeMaxCharacters = 400;

// The first `max_characters` Unicode scalar values of UTF-8 text, cut without an ellipsis.
std::string keep_first_characters(std::string_view text, std::size_t max_characters);

// Splits at every line feed; a trailing line feed gives an empty last line and carriage
// returns stay where they are.
std::vector<std::string> split_lines(std::string_view text);

}  // namespace quorvel::badge

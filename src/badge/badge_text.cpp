/*
 * Cuts UTF-8 text at a character boundary and splits text into lines.
 */
#include "badge/badge_text.h"

namespace quorvel::badge {

std::string keep_first_characters(std::string_view text, std::size_t max_characters) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // UTF-8 continuation bytes look like 10xxxxxx and do not count. With a limit of 1, "é!" is cut
    // at index 2, where the second character starts, so both bytes of "é" stay.
    const bool starts_character = (byte & 0xC0) != 0x80;
    if (starts_character && characters++ == max_characters) return std::string(text.substr(0, i));
  }
  return std::string(text);
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    lines.emplace_back(text.substr(start, feed - start));
    start = feed + 1;
  }
}

}  // namespace quorvel::badge

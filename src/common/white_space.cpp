/*
 * Trims white space from both ends of UTF-8 text by comparing raw bytes, without decoding the
 * text. The code points are encoded once into a table, and trimming matches its entries against
 * the ends until none fits. is_white_space looks at the code points directly.
 */
#include "common/white_space.h"

#include <array>
#include <string>

namespace quorvel::text {
namespace {

// The White_Space property (PropList.txt): 25 code points.
constexpr std::array<char32_t, 25> kWhiteSpace = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

// Three bytes are enough, since the largest code point in the list is U+3000, which becomes E3 80
// 80.
std::string encode(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Every encoding starts with an ASCII or lead byte, so a match at either end of the text
// always sits on a character boundary.
const std::array<std::string, kWhiteSpace.size()>& encodings() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const auto table = [] {
    std::array<std::string, kWhiteSpace.size()> out;
    for (std::size_t i = 0; i < kWhiteSpace.size(); ++i) out[i] = encode(kWhiteSpace[i]);
    return out;
  }();
  return table;
}

// A length of 0 means no match and ends the caller's loop.
std::size_t leading_space_length(std::string_view bytes) {
  for (const auto& space : encodings()) {
    if (bytes.starts_with(space)) return space.size();
  }
  return 0;
}

std::size_t trailing_space_length(std::string_view bytes) {
  for (const auto& space : encodings()) {
    if (bytes.ends_with(space)) return space.size();
  }
  return 0;
}

}  // namespace

bool is_white_space(char32_t code_point) {
  for (char32_t space : kWhiteSpace) {
    if (space == code_point) return true;
  }
  return false;
}

// Returns a view into the caller's bytes, which must outlive it. Text of nothing but white space
// comes back empty.
std::string_view trim_white_space(std::string_view bytes) {
  while (std::size_t n = leading_space_length(bytes)) bytes.remove_prefix(n);
  while (std::size_t n = trailing_space_length(bytes)) bytes.remove_suffix(n);
  return bytes;
}

}  // namespace quorvel::text

/*
 * Checks UTF-8 and converts between it and UTF-16. is_valid and to_utf16 both walk the text with
 * decode, which accepts only the shortest form of a character; the first stops at a malformed
 * byte, the second replaces it. from_utf16 goes the other way and refuses bad input as a whole.
 */
#include "common/utf8.h"

#include <cstdint>

namespace quorvel::utf8 {
namespace {

// Decodes one character at `pos`; returns its length, or 0 when malformed.
std::size_t decode(std::string_view s, std::size_t pos, char32_t& out) {
  // The caller must keep pos inside s. `out` is written only on success.
  const auto b0 = static_cast<unsigned char>(s[pos]);
  std::size_t len;
  char32_t cp;
  if (b0 < 0x80) {
    out = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  // Has to come before the loop, which reads all len bytes.
  if (pos + len > s.size()) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Indexed by length: the smallest code point that needs that many bytes. C0 AF decodes to 0x2F,
  // below 0x80, and is refused as overlong.
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  out = cp;
  return len;
}

}  // namespace

bool is_valid(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    char32_t cp;
    const std::size_t len = decode(bytes, pos, cp);
    if (len == 0) return false;
    pos += len;
  }
  return true;
}

// Counts from lead bytes without decoding: F0 9F 98 80 adds 1 twice on its first byte and nothing
// after it, so 2.
std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) units += 1;   // a lead byte starts a character
    if ((c & 0xF8) == 0xF0) units += 1;   // four-byte characters need a surrogate pair
  }
  return units;
}

// The reserved size is enough, since no character takes more UTF-16 units than UTF-8 bytes. A
// cut-off E2 82 gives two replacement characters.
std::u16string to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t cp;
    std::size_t len = decode(text, pos, cp);
    if (len == 0) {  // keep going on malformed input: one replacement character per byte
      cp = 0xFFFD;
      len = 1;
    }
    pos += len;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600; its upper ten bits, 0x3D, give D83D, and the lower ten, 0x200, give
      // DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::optional<std::string> from_utf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return std::nullopt;
      // Reverses the split in to_utf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
      // low unit is then skipped.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return std::nullopt;
    }
    // These limits match the minimums in decode, so the output is in the shortest form.
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace quorvel::utf8

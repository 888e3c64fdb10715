#include "insert/text_prep.h"

#include <cstddef>

#include "common/utf8.h"

namespace quorvel::insert {
namespace {

constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';

bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }

// Length of the line break starting at `pos` (2 for CR LF, 1 for a lone CR or LF), or 0.
std::size_t break_at(std::u16string_view s, std::size_t pos, std::size_t end) {
  if (pos >= end) return 0;
  if (s[pos] == kCr) return (pos + 1 < end && s[pos + 1] == kLf) ? 2 : 1;
  return s[pos] == kLf ? 1 : 0;
}

std::size_t skip_blanks(std::u16string_view s, std::size_t pos, std::size_t end) {
  while (pos < end && is_blank(s[pos])) ++pos;
  return pos;
}

}  // namespace

std::u16string prepare_multi_line(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == kCr) {
      if (i + 1 < text.size() && text[i + 1] == kLf) ++i;
      out += u"\r\n";
    } else if (c == kLf) {
      out += u"\r\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::u16string prepare_single_line(std::u16string_view text) {
  const std::size_t n = text.size();

  // Leading blank lines: a blank piece followed by a line break, repeatedly.
  std::size_t begin = 0;
  for (;;) {
    const std::size_t after_blanks = skip_blanks(text, begin, n);
    const std::size_t br = break_at(text, after_blanks, n);
    if (br == 0) break;
    begin = after_blanks + br;
  }

  // Trailing blank lines: a line break followed by a blank piece, repeatedly, never
  // reaching back into what the leading pass already dropped.
  std::size_t end = n;
  for (;;) {
    std::size_t k = end;
    while (k > begin && is_blank(text[k - 1])) --k;
    if (k == begin) break;
    const char16_t c = text[k - 1];
    if (c == kLf) {
      end = (k >= begin + 2 && text[k - 2] == kCr) ? k - 2 : k - 1;
    } else if (c == kCr) {
      end = k - 1;
    } else {
      break;
    }
  }

  std::u16string out;
  if (begin >= end) return out;
  out.reserve(end - begin);

  std::size_t i = begin;
  while (i < end) {
    const std::size_t after_blanks = skip_blanks(text, i, end);
    std::size_t br = break_at(text, after_blanks, end);
    if (br == 0) {
      // Blanks that lead to no line break are copied as they are, then the next character.
      out.append(text.substr(i, after_blanks - i));
      if (after_blanks < end) out.push_back(text[after_blanks]);
      i = after_blanks + 1;
      continue;
    }
    // The blanks before the break, the break, directly following breaks and the blank
    // piece after the last of them become one space.
    std::size_t pos = after_blanks + br;
    while ((br = break_at(text, pos, end)) != 0) pos += br;
    i = skip_blanks(text, pos, end);
    out.push_back(u' ');
  }
  return out;
}

std::u16string prepare_for_field(std::u16string_view text, bool multi_line) {
  return multi_line ? prepare_multi_line(text) : prepare_single_line(text);
}

std::string prepare_for_field_utf8(std::string_view text, bool multi_line) {
  const std::u16string prepared = prepare_for_field(utf8::to_utf16(text), multi_line);
  // Preparation only adds or drops ASCII units, so surrogate pairs survive intact.
  return utf8::from_utf16(prepared).value_or(std::string());
}

}  // namespace quorvel::insert

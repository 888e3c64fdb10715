/*
 * Checks the conversion between UTF-16 text and clipboard bytes, where encoding adds a two-byte
 * NUL and decoding stops at the first one.
 */
#include "common/clipboard_text.h"

#include <gtest/gtest.h>

namespace quorvel::clipboard_text {
namespace {

using namespace std::string_literals;

TEST(ClipboardText, EncodesLittleEndianWithOneNul) {
  EXPECT_EQ(encode(u""), "\0\0"s);
  // The last character lies beyond U+FFFF and becomes the pair D83D DC36, low byte first in each
  // unit. The s suffix keeps the zero bytes in the literal.
  EXPECT_EQ(encode(u"A\u00E9\U0001F436"), "A\0\xE9\0\x3D\xD8\x36\xDC\0\0"s);
}

TEST(ClipboardText, DecodesUpToTheFirstNul) {
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {"its own encoding", encode(u"Temp 38.9 \u00B0C\r\n\U0001F436"), u"Temp 38.9 \u00B0C\r\n\U0001F436"},
      {"stops at the NUL unit", "n\0o\0\0\0x\0"s, u"no"},
      {"a zero byte inside a unit is no NUL", "\0\x01\0\0"s, u"\u0100"},
      {"no NUL at all", "o\0k\0"s, u"ok"},
      {"a trailing odd byte is ignored", "o\0k\0x"s, u"ok"},
      {"a lone surrogate passes", "\x3D\xD8\0\0"s, u"\xD83D"},
      {"nothing", ""s, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.text) << c.what;
}

}  // namespace
}  // namespace quorvel::clipboard_text

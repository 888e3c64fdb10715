#include "common/white_space.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel::text {
namespace {

TEST(WhiteSpace, TrimsEveryWhiteSpaceCharacterAtBothEnds) {
  const char32_t property[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                               0xA0,   0x1680, 0x2000, 0x2005, 0x200A, 0x2028, 0x2029,
                               0x202F, 0x205F, 0x3000};
  for (char32_t cp : property) EXPECT_TRUE(is_white_space(cp)) << std::hex << static_cast<unsigned>(cp);
  for (char32_t cp : {0x180E, 0x200B, 0xFEFF, 0x41, 0x00, 0x2060}) {
    EXPECT_FALSE(is_white_space(cp)) << std::hex << static_cast<unsigned>(cp);
  }
}

TEST(WhiteSpace, TrimTable) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"  ", ""},
      {" a b ", "a b"},
      {"\xC2\xA0x\xE3\x80\x80", "x"},
      {"\xE2\x80\x80\xE2\x80\x8A\tx y\r\n\xC2\x85", "x y"},
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},   // zero width space is not White_Space
      {"\xA0x\xC2", "\xA0x\xC2"},           // stray bytes are not white space
      {"x\xE2\x80", "x\xE2\x80"},           // a cut-off space is not one
      {" \xFF ", "\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace quorvel::text

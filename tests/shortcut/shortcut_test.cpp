/*
 * Checks how typed text becomes a shortcut and which keys follow from it. Tables of input go
 * through parse_shortcut, which gives either normalised text with modifier bits and a virtual-key
 * code, or the exact message for a refusal. Further tests fix which problem is reported when there
 * are several, and that normalised text parses back to an equal shortcut. The last ones tie the
 * built-in default to its text and pin the order of the release keys. The tests share no state, so
 * they can run in any order.
 */
#include "shortcut/shortcut.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel::shortcut {
namespace {

// Modifiers is a sum of bits, Alt 1, Ctrl 2 and Shift 4, so Ctrl+Shift is 6 and all three are 7.
// Key is the virtual-key code, which for letters and digits equals the ASCII code of the
// upper-case character.
struct Accepted {
  std::string input;
  std::string text;
  std::uint32_t modifiers;
  std::uint16_t key;
};

TEST(ShortcutGrammar, AcceptsAndNormalises) {
  // Pieces may come in any order and case; empty and repeated ones are dropped, and the text lists
  // Ctrl, Alt, Shift, then the key. Function keys count up from 0x70 for F1, so F8 is 0x77 and F24
  // is 0x87, and they need no modifier. Leading zeros stay in the text but not in the value:
  // F000001 has the code of F1. A lone F is the letter, 0x46.
  const Accepted cases[] = {
      {"Ctrl+Shift+E", "Ctrl+Shift+E", 6, 0x45},
      {"shift+ctrl+e", "Ctrl+Shift+E", 6, 0x45},
      {"CONTROL + SHIFT + E", "Ctrl+Shift+E", 6, 0x45},
      {"Ctrl+Shift+E+", "Ctrl+Shift+E", 6, 0x45},
      {"e+shift+CTRL", "Ctrl+Shift+E", 6, 0x45},
      {"Ctrl++E", "Ctrl+E", 2, 0x45},
      {"Ctrl+E+", "Ctrl+E", 2, 0x45},
      {" ctrl + e ", "Ctrl+E", 2, 0x45},
      {"+Ctrl+E", "Ctrl+E", 2, 0x45},
      {"Ctrl+Ctrl+E", "Ctrl+E", 2, 0x45},
      {"Alt+F4", "Alt+F4", 1, 0x73},
      {"F8", "F8", 0, 0x77},
      {"Shift+F8", "Shift+F8", 4, 0x77},
      {"f1", "F1", 0, 0x70},
      {"F24", "F24", 0, 0x87},
      {"Ctrl+F000001", "Ctrl+F000001", 2, 0x70},
      {"Ctrl+F", "Ctrl+F", 2, 0x46},
      {"Ctrl+f05", "Ctrl+F05", 2, 0x74},
      {"Ctrl+0", "Ctrl+0", 2, 0x30},
      {"Alt+9", "Alt+9", 1, 0x39},
      {"Ctrl+Alt+Shift+Z", "Ctrl+Alt+Shift+Z", 7, 0x5A},
      {"shift+alt+control+a", "Ctrl+Alt+Shift+A", 7, 0x41},
      {"Control+a", "Ctrl+A", 2, 0x41},
      // Unicode white space around pieces: tab, no-break, en quad, hair, narrow no-break,
      // ideographic, line separator, next line.
      {"\tCtrl\t+\xC2\xA0" "E\xC2\xA0", "Ctrl+E", 2, 0x45},
      {"\xE2\x80\x80" "Ctrl\xE2\x80\x8A+\xE2\x80\xAF" "E\xE3\x80\x80", "Ctrl+E", 2, 0x45},
      {"Ctrl\xE2\x80\xA8+\xC2\x85" "F2", "Ctrl+F2", 2, 0x71},
      {"\xE3\x80\x80+Ctrl+E+\xE3\x80\x80", "Ctrl+E", 2, 0x45},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto parsed = parse_shortcut(c.input);
    // This has to be an ASSERT, because the lines after it read the parsed value, which a refused
    // input doesn't have.
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(parsed->text, c.text);
    EXPECT_EQ(parsed->modifiers, c.modifiers);
    EXPECT_EQ(parsed->key, c.key);
  }
}

// The message is compared as a whole, including the part quoted from the input, so any change of
// wording or spacing fails.
struct Refused {
  std::string input;
  std::string message;
};

TEST(ShortcutGrammar, RefusesWithTheExactMessage) {
  const std::string windows = "The Windows key can't be part of the shortcut";
  const std::string hold = "Hold Ctrl or Alt with that key";
  // A bad key is quoted as its trimmed piece in the typed spelling, while "has no key" and "has
  // more than one key" quote the entire input untrimmed: three spaces give four before "has". The
  // F numbers cover both ends of the range 1 to 24 and the 16-bit limit, since 65536 no longer
  // fits in 16 bits and must still be refused like F25.
  const Refused cases[] = {
      {"Shift+E", hold},
      {"E", hold},
      {"Shift+Shift+5", hold},
      {"Ctrl+F25", "F25 can't be a shortcut key"},
      {"Ctrl+F0", "F0 can't be a shortcut key"},
      {"Ctrl+F70000", "F70000 can't be a shortcut key"},
      {"Ctrl+F65535", "F65535 can't be a shortcut key"},
      {"Ctrl+F65536", "F65536 can't be a shortcut key"},
      {"Ctrl+F-1", "F-1 can't be a shortcut key"},
      {"Ctrl+F 1", "F 1 can't be a shortcut key"},
      {"Ctrl+FF", "FF can't be a shortcut key"},
      {"Ctrl+Space", "Space can't be a shortcut key"},
      {"Ctrl+\xC3\xA9", "\xC3\xA9 can't be a shortcut key"},
      {"Ctrl+ space ", "space can't be a shortcut key"},       // trimmed, but typed spelling
      {"Ctrl+\xEF\xBC\xA5", "\xEF\xBC\xA5 can't be a shortcut key"},  // fullwidth E
      {"Ctrl+\xE1\xA0\x8E" "E", "\xE1\xA0\x8E" "E can't be a shortcut key"},  // U+180E is no space
      {"Ctrl+Enter", "Enter can't be a shortcut key"},
      {"Ctrl+,", ", can't be a shortcut key"},
      {"Ctrl+Alt", "Ctrl+Alt has no key"},
      {"", " has no key"},
      {"   ", "    has no key"},
      {"+", "+ has no key"},
      {"Meta+E", windows},
      {"Super+E", windows},
      {"windows+e", windows},
      {"Win+E", windows},
      {"WIN", windows},
      {"Ctrl+E+Q", "Ctrl+E+Q has more than one key"},
      {" Ctrl + E + Q ", " Ctrl + E + Q  has more than one key"},  // the input as given
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto parsed = parse_shortcut(c.input);
    // The streamed text is evaluated only when the assertion fails, which is when a parsed value
    // exists to print.
    ASSERT_FALSE(parsed.ok()) << parsed->text;
    EXPECT_EQ(parsed.error(), c.message);
  }
}

// Pieces are checked from left to right and the first problem wins. In Ctrl+Q+W+Win the second key
// W comes before Win, so the count is reported. A second key is refused before anyone asks whether
// it is valid, as Ctrl+E+Space shows. The Ctrl or Alt rule waits until the pieces are done, so
// Shift+E+Q reports two keys.
TEST(ShortcutGrammar, TheFirstProblemInPieceOrderDecides) {
  const Refused cases[] = {
      {"Ctrl+Q+W+Win", "Ctrl+Q+W+Win has more than one key"},
      {"Win+Q+W", "The Windows key can't be part of the shortcut"},
      {"Ctrl+Space+Win", "Space can't be a shortcut key"},
      {"Ctrl+Win+Space", "The Windows key can't be part of the shortcut"},
      {"Ctrl+E+Space", "Ctrl+E+Space has more than one key"},
      {"Ctrl+Space+E", "Space can't be a shortcut key"},
      {"Shift+Space", "Space can't be a shortcut key"},  // the key check comes before Ctrl/Alt
      {"Shift+E+Q", "Shift+E+Q has more than one key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto parsed = parse_shortcut(c.input);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error(), c.message);
  }
}

// The normalised text is what gets saved and parsed again at the next start, so it must lead back
// to the same shortcut. F05 is a case in point: its zero survives in the text and has to be
// accepted again.
TEST(ShortcutGrammar, NormalisedTextParsesToTheSameShortcut) {
  for (const char* input : {"e+shift+CTRL", "alt+f05", " shift + f24 ", "Control+Alt+7"}) {
    SCOPED_TRACE(input);
    const auto first = parse_shortcut(input);
    ASSERT_TRUE(first.ok());
    const auto again = parse_shortcut(first->text);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *first);
  }
}

// The default exists both as text and as a ready-made value. Parsing the one must give the other,
// so changing either alone fails here.
TEST(ShortcutGrammar, DefaultIsCtrlShiftE) {
  EXPECT_EQ(kDefaultShortcutText, "Ctrl+Shift+E");
  const Shortcut fallback = default_shortcut();
  EXPECT_EQ(fallback, (Shortcut{"Ctrl+Shift+E", 6, 0x45}));
  const auto parsed = parse_shortcut(kDefaultShortcutText);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(*parsed, fallback);
}

// The vectors are compared in order: Shift (16), Alt (18), then the key in decimal, so E is 69, or
// 0x45. Ctrl is left out even when it is held, which leaves Ctrl+E with 69 alone. The order is
// fixed and doesn't follow the text, where Alt stands before Shift.
TEST(ShortcutGrammar, ReleaseKeysListShiftThenAltThenTheKeyNeverCtrl) {
  struct Case {
    std::string input;
    std::vector<std::uint16_t> keys;
  };
  const Case cases[] = {
      {"Ctrl+Shift+E", {16, 69}},
      {"Alt+F4", {18, 115}},
      {"Ctrl+E", {69}},
      {"F8", {119}},
      {"Shift+F8", {16, 119}},
      {"Ctrl+Alt+Shift+Z", {16, 18, 90}},
      {"Alt+Shift+1", {16, 18, 49}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto parsed = parse_shortcut(c.input);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(release_keys(*parsed), c.keys);
  }
}

}  // namespace
}  // namespace quorvel::shortcut

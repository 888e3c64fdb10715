/*
 * Checks how text is prepared for a field before insertion: a single-line field gets its lines
 * joined by spaces, a multi-line field gets its line breaks written as CR LF. Both tables compare
 * through shown, which makes control characters visible in a failure message. The last test covers
 * the flag that picks between the two and the UTF-8 variant.
 */
#include "insert/text_prep.h"

#include <gtest/gtest.h>

#include "common/utf8.h"

namespace quorvel::insert {
namespace {

struct PrepCase {
  const char* what;
  std::u16string input;
  std::u16string expected;
};

std::string shown(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c == u'\r') out += "\\r";
    else if (c == u'\n') out += "\\n";
    else if (c == u'\t') out += "\\t";
    else if (c < 0x80) out += static_cast<char>(c);
    else out += "\\u" + std::to_string(static_cast<unsigned>(c));
  }
  return out;
}

TEST(TextPrepTest, SingleLineJoinsLinesAndKeepsInnerBlanks) {
  // Breaks at either end are dropped without a space. Inside, a run of breaks and the blanks
  // around it become one space. In "a\n \nb" the first break takes the blank after it and yields a
  // space, then the second break yields another, which gives two.
  const PrepCase cases[] = {
      {"two lines joined by one LF", u"first\nsecond", u"first second"},
      {"blank before break, blank line, blanks after", u"a \r\n\r\n  b", u"a b"},
      {"a line holding only blanks yields a second space", u"a\n \nb", u"a  b"},
      {"leading blanks without a break are kept", u"  x", u"  x"},
      {"blank lines around x dropped, blanks kept", u"\r\n\r\n  x  \r\n", u"  x  "},
      {"only breaks, each with blanks before", u" \n\t\r\n\r", u""},
      {"break then two spaces", u"\n  ", u"  "},
      {"only a CR LF", u"\r\n", u""},
      {"empty stays empty", u"", u""},
      {"only blanks stay", u" \t ", u" \t "},
      {"lone CR is a break", u"a\rb", u"a b"},
      {"LF CR is two breaks", u"a\n\rb", u"a b"},
      {"tab inside a line copied", u"a\tb", u"a\tb"},
      {"blanks before the final break are kept", u"a  \n", u"a  "},
      {"blanks on both ends of one line", u" \r\n a \r\n ", u" a "},
      {"blanks after a break inside are absorbed", u"a\n\t b", u"a b"},
      {"surrogate pairs pass untouched", u"\U0001F436\n\U0001F431", u"\U0001F436 \U0001F431"},
      {"many breaks in a row are one space", u"a\r\n\n\r\r\nb", u"a b"},
      {"several lines", u"S: dog\nO: ok\nA: fine", u"S: dog O: ok A: fine"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(prepare_single_line(c.input)), shown(c.expected)) << c.what;
  }
}

// CR LF has to be taken as a pair before a lone CR is considered; otherwise one break would turn
// into two. In "\r\r\n" the first CR stands alone and the rest is a pair.
TEST(TextPrepTest, MultiLineWritesEveryBreakAsCrLf) {
  const PrepCase cases[] = {
      {"LF, lone CR and CR LF separators", u"a\nb\rc\r\nd", u"a\r\nb\r\nc\r\nd"},
      {"empty stays empty", u"", u""},
      {"nothing is trimmed", u"  \n x \n", u"  \r\n x \r\n"},
      {"CR CR LF is two breaks", u"\r\r\n", u"\r\n\r\n"},
      {"LF CR is two breaks", u"\n\r", u"\r\n\r\n"},
      {"text without breaks unchanged", u"plain \t text", u"plain \t text"},
      {"final lone CR", u"x\r", u"x\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(prepare_multi_line(c.input)), shown(c.expected)) << c.what;
  }
}

TEST(TextPrepTest, FieldFlagChoosesThePreparationAndUtf8RoundTrips) {
  // True selects the multi-line form.
  EXPECT_EQ(prepare_for_field(u"a\nb", true), u"a\r\nb");
  EXPECT_EQ(prepare_for_field(u"a\nb", false), u"a b");
  EXPECT_EQ(prepare_for_field_utf8("Ärger\n🐶", true), "Ärger\r\n🐶");
  EXPECT_EQ(prepare_for_field_utf8("Ärger\n🐶", false), "Ärger 🐶");
}

}  // namespace
}  // namespace quorvel::insert

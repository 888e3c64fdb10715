/*
 * Checks how verify() judges a paste from the field's text and selection before it, the text after
 * it and the text that was expected. The cases treat the text around the old selection as a frame
 * that must survive; what stands between its two parts is then held against the expected text.
 * Line breaks are compared in normalised form, and blanks at the end do not count. Where the frame
 * is broken or the selection is unknown, a changed field gives no firm verdict.
 */
#include "verify/verdict.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel::verify {
namespace {

// `selection` refers to `before`, counted in UTF-16 units with CR and LF as one each. `expected`
// is the pasted text alone, not the whole field.
struct VerdictCase {
  const char* what;
  std::u16string before;
  std::optional<platform::TextSelection> selection;
  std::u16string after;
  std::u16string expected;
  Verdict verdict;
};

// An empty selection: the paste replaces nothing, and the text before it splits at this point.
platform::TextSelection caret(std::uint32_t at) { return {at, at}; }

TEST(VerdictTest, JudgesTheChangeAtTheSelection) {
  // With "abc" and {1, 2} the frame is "a" and "c". "axyc" leaves "xy", the expected text, so
  // Inserted; "axc" leaves "x", a leading part of it, so Partial; "azc" leaves "z", so Foreign.
  // "abc" after "abcdef" with the caret at 3 is shorter than the six units of its frame, so
  // nothing can be cut out. If the selection already held the expected text, an unchanged field is
  // Indeterminate, since a paste that worked would look the same as one that did not.
  const VerdictCase cases[] = {
      {"empty field, caret at 0", u"", caret(0), u"hello", u"hello", Verdict::Inserted},
      {"middle letter replaced by expected", u"abc", platform::TextSelection{1, 2}, u"axyc", u"xy", Verdict::Inserted},
      {"middle letter, only first expected letter", u"abc", platform::TextSelection{1, 2}, u"axc", u"xy", Verdict::Partial},
      {"middle letter, some other letter", u"abc", platform::TextSelection{1, 2}, u"azc", u"xy", Verdict::Foreign},
      {"selection given end before start", u"abc", platform::TextSelection{2, 1}, u"axyc", u"xy", Verdict::Inserted},
      {"field turns CR LF into LF", u"line1\r\n", caret(7), u"line1\na\nb", u"a\r\nb", Verdict::Inserted},
      {"field turns LF into CR LF", u"x\n", caret(2), u"x\r\na\r\nb", u"a\r\nb", Verdict::Inserted},
      {"field keeps lone CR", u"", caret(0), u"a\rb", u"a\r\nb", Verdict::Inserted},
      {"field appends a line feed", u"", caret(0), u"abc\n", u"abc", Verdict::Inserted},
      {"field appends a space", u"note ", caret(5), u"note abc ", u"abc", Verdict::Inserted},
      {"field drops trailing blanks of the text", u"", caret(0), u"abc", u"abc \r\n", Verdict::Inserted},
      {"maximum length keeps the first 10", u"", caret(0), u"0123456789", u"0123456789abcdef", Verdict::Partial},
      {"date reformatted before the caret", u"date 1/2/03 note: ", caret(18),
       u"date 2003-02-01 note: hello", u"hello", Verdict::Indeterminate},
      {"text after the selection changed", u"ab", caret(1), u"aXc", u"X", Verdict::Indeterminate},
      {"after shorter than prefix and suffix", u"abcdef", caret(3), u"abc", u"X", Verdict::Indeterminate},
      {"selection deleted, nothing put in", u"abc", platform::TextSelection{1, 2}, u"ac", u"xy", Verdict::Indeterminate},
      {"selection held the expected, same text pasted", u"xhelloy", platform::TextSelection{1, 6}, u"xhelloy", u"hello",
       Verdict::Indeterminate},
      {"selection held the expected up to line breaks", u"a\r\nb", platform::TextSelection{0, 4}, u"a\nb", u"a\r\nb",
       Verdict::Indeterminate},
      {"nothing changed", u"abc", caret(3), u"abc", u"d", Verdict::Unchanged},
      {"only line breaks differ: no change", u"a\r\nb", caret(4), u"a\nb", u"d", Verdict::Unchanged},
      {"unknown selection, field changed", u"abc", std::nullopt, u"abcd", u"d", Verdict::Indeterminate},
      {"unknown selection, nothing changed", u"abc", std::nullopt, u"abc", u"d", Verdict::Unchanged},
      {"selection past the text counts as unknown", u"abc", platform::TextSelection{2, 9}, u"abX", u"X", Verdict::Indeterminate},
      {"selection past the text, no change", u"abc", platform::TextSelection{9, 9}, u"abc", u"abc", Verdict::Unchanged},
      {"caret between CR and LF", u"a\r\nb", caret(2), u"a\rX\nb", u"X", Verdict::Inserted},
      {"more than expected arrived", u"", caret(0), u"abcd", u"abc", Verdict::Foreign},
      {"case differs", u"", caret(0), u"Abc", u"abc", Verdict::Foreign},
      {"partial never when the cut is not a prefix", u"", caret(0), u"bc", u"abc", Verdict::Foreign},
      {"empty expected and no change", u"abc", caret(1), u"abc", u"", Verdict::Indeterminate},
      {"surrogate pair inserted", u"", caret(0), u"\U0001F436", u"\U0001F436", Verdict::Inserted},
  };
  for (const auto& c : cases) {
    const FieldReading before{c.before, c.selection};
    // Compares names instead of enum values, so that a failure prints the verdicts as words.
    EXPECT_EQ(verdict_name(verify(before, c.after, c.expected)), std::string(verdict_name(c.verdict)))
        << c.what;
  }
}

TEST(VerdictTest, NormalisesLineBreaksAndTrimsTrailingBlanks) {
  // In "d\r\r\n" the first CR stands alone and becomes one line feed, and the CR LF after it
  // becomes another, hence two at the end.
  EXPECT_EQ(normalise_line_breaks(u"a\r\nb\rc\nd\r\r\n"), u"a\nb\nc\nd\n\n");
  EXPECT_EQ(normalise_line_breaks(u""), u"");
  EXPECT_EQ(trim_trailing_blanks(u"x \t\r\n "), u"x");
  EXPECT_EQ(trim_trailing_blanks(u" \t"), u"");
  EXPECT_EQ(trim_trailing_blanks(u"x\u00A0"), u"x\u00A0");  // only the four ASCII blanks
}

// Such a reading is what read_field() gives for an edit control of 65535 units or more.
TEST(VerdictTest, LongFieldWithoutSelectionIsIndeterminateOnAnyChange) {
  // A classic edit control of 70000 units reports no selection; any change stays unexplained.
  const std::u16string text(70000, u'a');
  const FieldReading before{text, std::nullopt};
  // The new text is exactly the old one with the expected text at its end, yet that is not enough
  // for Inserted: without a selection there is no frame to compare. An unchanged field needs none,
  // so it can still be told.
  EXPECT_EQ(verify(before, text + u"note", u"note"), Verdict::Indeterminate);
  EXPECT_EQ(verify(before, text, u"note"), Verdict::Unchanged);
}

}  // namespace
}  // namespace quorvel::verify

// Reading a field on the fake desktop: each way of reading, its fallbacks, the 16-bit limit
// of the edit control's selection and what a hung program costs.

#include "verify/field_reader.h"

#include <gtest/gtest.h>

#include "insert/fake_desk.h"

namespace quorvel::verify {
namespace {

using testing_support::fake_desk;

// One row of the reading table. scene() uses only `field` and `edit_window`, so a test that merely
// needs a desktop can leave the other members blank. `expected` tells two outcomes apart:
// std::nullopt for a field that could not be read, and a FieldReading without a selection for one
// whose text alone was obtained.
struct ReadCase {
  const char* what;
  std::string field;       // the field's JSON members, after nativeWindow 2002
  std::string edit_window; // JSON members of window 2002
  ReadMethod method;
  MaybeReading expected;
  std::uint64_t elapsed_ms;
};

// Puts the field on foreground window 2001 and ties it to its child window 2002, so the same field
// can be read through automation or through the window. Both fragments are pasted straight after a
// comma: they must hold at least one JSON member and neither start nor end with a comma, or the
// scene is no longer valid JSON.
std::string scene(const ReadCase& c) {
  return R"({"processes": [{"id": 4242, "image": "C:\\PMS\\pms.exe"}],
    "windows": [
      {"handle": 2001, "process": 4242, "class": "PmsMain",
       "field": {"nativeWindow": 2002, )" + c.field + R"(}},
      {"handle": 2002, "parent": 2001, )" + c.edit_window + R"(}],
    "foreground": 2001})";
}

// Leaving out `selection` means the text was read but the selection is unknown, which is not the
// same as a caret at 0.
MaybeReading reading(std::u16string text, std::optional<platform::TextSelection> selection = std::nullopt) {
  return FieldReading{std::move(text), selection};
}

TEST(FieldReaderTest, ReadsByTheChosenMethodWithFallbacks) {
  const std::string edit = R"("class": "Edit")";
  // The rows fix the order of retreat: a failing text pattern or window text falls back to the
  // value, and the value brings no selection even where the scene has one. When the value fails as
  // well, the field is unreadable. A selection is handed on as found, so {4, 2} stays end before
  // start. With the hung window the single time-out costs 300 ms and the value read after it adds
  // nothing.
  const ReadCase cases[] = {
      {"text pattern: text and selection", R"("text": "abc", "selection": [1, 2])", edit, ReadMethod::TextPattern,
       reading(u"abc", platform::TextSelection{1, 2}), 0},
      {"text pattern without document range: the value, no selection",
       R"("text": "abc", "selection": [1, 2], "fails": ["documentRange"])", edit, ReadMethod::TextPattern, reading(u"abc"), 0},
      {"text pattern missing: the value", R"("text": "abc", "textPattern": false)", edit, ReadMethod::TextPattern,
       reading(u"abc"), 0},
      {"text pattern selection fails: text still counts", R"("text": "abc", "fails": ["selection"])", edit,
       ReadMethod::TextPattern, reading(u"abc"), 0},
      {"value pattern: text only", R"("text": "abc", "selection": [1, 2])", edit, ReadMethod::ValuePattern,
       reading(u"abc"), 0},
      {"value read fails: unreadable", R"("text": "abc", "fails": ["value"])", edit, ReadMethod::ValuePattern,
       std::nullopt, 0},
      {"window text: text and selection", R"("text": "hello", "selection": [4, 2], "textPattern": false)", edit,
       ReadMethod::WindowText, reading(u"hello", platform::TextSelection{4, 2}), 0},
      {"window text of a hung window: one time-out, then the value",
       R"("text": "hello", "selection": [1, 1], "textPattern": false)", R"("class": "Edit", "hung": true)",
       ReadMethod::WindowText, reading(u"hello"), 300},
      {"hung window and no value: unreadable, well within 900 ms",
       R"("text": "hello", "textPattern": false, "fails": ["value"])", R"("class": "Edit", "hung": true)",
       ReadMethod::WindowText, std::nullopt, 300},
      {"no way to read", R"("text": "abc")", edit, ReadMethod::None, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    // A new desktop for each row, so that elapsed_ms() counts this row's read alone and no
    // time-out carries over from the row before.
    auto fake = fake_desk(scene(c));
    auto client = fake.platform->automation->create_client();
    ASSERT_TRUE(client.ok()) << c.what;
    auto element = (*client)->focused_element();
    ASSERT_TRUE(element) << c.what;
    // The source holds a bare pointer, so `element` has to outlive it. Its key equals the one
    // passed to read_field(); with different keys the read would fail before the method mattered.
    const FieldSource source{"2001:42", element.get(), c.method, 2002};
    EXPECT_EQ(read_field(*fake.platform->desktop, &source, "2001:42"), c.expected) << c.what;
    EXPECT_EQ(fake.desktop->elapsed_ms(), c.elapsed_ms) << c.what;
  }
}

// The limit goes by the length of the text, not by where the selection lies: the caret is at 3
// each time, yet it is reported for 65534 units and no longer for 65535, the largest 16-bit
// number.
TEST(FieldReaderTest, EditSelectionIsTakenOnlyBelow65535Units) {
  for (std::size_t length : {65534u, 65535u, 70000u}) {
    const ReadCase c{"", R"("textPattern": false, "text": ")" + std::string(length, 'a') + R"(", "selection": [3, 3])",
                     R"("class": "Edit")", ReadMethod::WindowText, std::nullopt, 0};
    auto fake = fake_desk(scene(c));
    auto client = fake.platform->automation->create_client();
    ASSERT_TRUE(client.ok());
    auto element = (*client)->focused_element();
    const FieldSource source{"k", element.get(), ReadMethod::WindowText, 2002};
    const MaybeReading read = read_field(*fake.platform->desktop, &source, "k");
    // Stops here when nothing was read, because the next lines look inside the reading.
    ASSERT_TRUE(read) << length;
    EXPECT_EQ(read->text.size(), length);
    EXPECT_EQ(read->selection.has_value(), length < 65535) << length;
  }
}

// The failing reads share one desktop with a good read at the end, which shows that the key, the
// source or the element made them fail and not the scene. Recreating the field has to come last,
// since the element is of no use afterwards.
TEST(FieldReaderTest, AnotherFieldOrNoElementIsUnreadable) {
  const ReadCase c{"", R"("text": "abc")", R"("class": "Edit")", ReadMethod::TextPattern, std::nullopt, 0};
  auto fake = fake_desk(scene(c));
  auto client = fake.platform->automation->create_client();
  ASSERT_TRUE(client.ok());
  auto element = (*client)->focused_element();
  platform::Desktop& desktop = *fake.platform->desktop;

  const FieldSource source{"2001:42.1", element.get(), ReadMethod::TextPattern, 2002};
  EXPECT_FALSE(read_field(desktop, &source, "2001:42.2")) << "key differs";
  EXPECT_FALSE(read_field(desktop, nullptr, "2001:42.1")) << "no source";
  const FieldSource without_element{"2001:42.1", nullptr, ReadMethod::TextPattern, 2002};
  EXPECT_FALSE(read_field(desktop, &without_element, "2001:42.1")) << "no element";
  EXPECT_TRUE(read_field(desktop, &source, "2001:42.1"));

  fake.desktop->recreate_field(2001);  // the element fetched before is stale now
  EXPECT_FALSE(read_field(desktop, &source, "2001:42.1")) << "stale element";
}

}  // namespace
}  // namespace quorvel::verify

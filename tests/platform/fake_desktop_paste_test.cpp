// Each paste behaviour of a fake field, through Ctrl+V on the platform views: if one of these
// were wrong, the engine's verdicts on the fake desktop would prove nothing.

#include <gtest/gtest.h>

#include <string>

#include "bridge/json.h"
#include "common/utf8.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/scene_loader.h"

namespace quorvel::platform::fake {
namespace {

// kTarget is the top-level window that owns the field and is in front; kEdit is its child, named
// by the field as its native window. The fake's field calls below take kTarget.
constexpr WindowHandle kTarget = 2001;
constexpr WindowHandle kEdit = 2002;

// Builds a scene with one program, one field and text on the clipboard, ready for Ctrl+V. Keys in
// field_extra replace the defaults whole, so a case states just what it changes.
Json scene_with_field(const Json& field_extra, const std::string& clipboard_text) {
  Json field = {{"nativeWindow", kEdit}, {"runtimeId", {42, 7, 4, 5}}};
  for (const auto& [key, value] : field_extra.items()) field[key] = value;
  return Json{
      {"processes", {{{"id", 4242}, {"image", "C:\\PMS\\Cornerstone.exe"}}}},
      {"windows",
       {{{"handle", kTarget}, {"process", 4242}, {"class", "PmsMain"}, {"field", field}},
        {{"handle", kEdit}, {"parent", kTarget}, {"class", "Edit"}, {"style", 4}}}},
      {"foreground", kTarget},
      {"clipboard", {{"formats", {{{"format", "CF_UNICODETEXT"}, {"text", clipboard_text}}}}}}};
}

// ASSERT macros need a function that returns void, so scene errors are reported through EXPECT
// with the loader's own message.
FakeDesktopPlatform make(const Json& json) {
  auto scene = parse_scene(json);
  EXPECT_TRUE(scene.ok()) << scene.error();
  auto made = make_fake_desktop_platform(*scene);
  EXPECT_TRUE(made.ok()) << made.error();
  return std::move(*made);
}

// Reads the field by its top-level window and converts it so cases can be written as UTF-8. A
// length cut through a surrogate pair would show up as the marker text instead of a silent match.
std::string field_text(FakeDesktop& desktop) {
  return utf8::from_utf16(desktop.field_text(kTarget)).value_or("<bad utf-16>");
}

// pasted is what the clipboard holds, and after is the whole field content, including text that
// was there before the paste.
struct BehaviourCase {
  const char* name;
  Json field;  // text, selection, paste
  std::string pasted;
  std::string after;
};

TEST(FakeDesktopPaste, EachBehaviourShapesTheFieldText) {
  // Where no selection is given the paste lands at the end of the text. maxLength counts UTF-16
  // units of the whole field: with "abc" present and a limit of 5, two units remain and "defg" is
  // cut to "de". In the last case "a" takes one unit and the emoji two, which fills the limit of 3
  // and drops "z".
  const BehaviourCase cases[] = {
      {"accept at the caret", {{"text", "ac"}, {"selection", {1, 1}}}, "b", "abc"},
      {"accept over the selection", {{"text", "aXYc"}, {"selection", {1, 3}}}, "b", "abc"},
      {"selection given end first", {{"text", "aXYc"}, {"selection", {3, 1}}}, "b", "abc"},
      {"max length keeps the first units", {{"paste", {{"maxLength", 10}}}}, "0123456789ABC", "0123456789"},
      {"max length counts the text already there",
       {{"text", "abc"}, {"paste", {{"maxLength", 5}}}}, "defg", "abcde"},
      {"line breaks to LF", {{"paste", {{"lineBreaks", "lf"}}}}, "a\r\nb\rc\nd", "a\nb\nc\nd"},
      {"line breaks to CR LF", {{"paste", {{"lineBreaks", "crlf"}}}}, "a\nb\r\nc\rd", "a\r\nb\r\nc\r\nd"},
      {"trailing line feed", {{"paste", {{"append", "\n"}}}}, "note", "note\n"},
      {"trailing space", {{"text", "x"}, {"paste", {{"append", " "}}}}, "note", "xnote "},
      {"ignores the paste", {{"text", "kept"}, {"paste", "ignore"}}, "note", "kept"},
      {"other text goes in", {{"paste", {{"replaceWith", "something else"}}}}, "note", "something else"},
      {"reformats text before the paste",
       {{"text", "Date 1/2/2024. "}, {"paste", {{"reformat", {{"from", "1/2/2024"}, {"to", "2024-02-01"}}}}}},
       "note", "Date 2024-02-01. note"},
      {"reformats text after the paste",
       {{"text", "| 1/2/2024"}, {"selection", {0, 0}}, {"paste", {{"reformat", {{"from", "1/2/2024"}, {"to", "Feb 1"}}}}}},
       "note ", "note | Feb 1"},
      {"leaves the pasted text alone when reformatting",
       {{"paste", {{"reformat", {{"from", "1/2/2024"}, {"to", "2024-02-01"}}}}}}, "1/2/2024", "1/2/2024"},
      {"a paste outside the BMP counts two units",
       {{"paste", {{"maxLength", 3}}}}, "a\xF0\x9F\x98\x80z", "a\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new desktop for each case, so no text, selection or clipboard state carries over from the
    // one before.
    auto fake = make(scene_with_field(c.field, c.pasted));
    // The result counts key events inserted: Ctrl and V pressed, then both released. It is 4 for
    // the field that ignores the paste too, so it says nothing about whether text arrived.
    EXPECT_EQ(fake.platform->desktop->send_ctrl_v(), 4u);
    EXPECT_EQ(field_text(*fake.desktop), c.after);
  }
}

TEST(FakeDesktopPaste, CaretEndsAfterTheInsertedText) {
  auto fake = make(scene_with_field({{"text", "ac"}, {"selection", {1, 1}}, {"paste", {{"append", " "}}}}, "b"));
  fake.platform->desktop->send_ctrl_v();
  // "b" goes in at 1 and the appended space follows it, giving "ab c" with the caret at 3.
  // Counting the clipboard text alone would leave it at 2.
  EXPECT_EQ(fake.desktop->field(kTarget)->selection, (TextSelection{3, 3}));
}

// Sleeping 119 ms and then 1 ms pins the boundary: the paste is still pending one millisecond
// early and applied exactly at 120. Sending the keys moves no virtual time, or applied_at_ms would
// be later.
TEST(FakeDesktopPaste, DelayedPasteLandsOnlyWhenTheClockReachesIt) {
  auto fake = make(scene_with_field({{"text", "a"}, {"paste", {{"delayMs", 120}}}}, "b"));
  auto& desktop = *fake.platform->desktop;
  desktop.send_ctrl_v();
  EXPECT_EQ(field_text(*fake.desktop), "a");
  EXPECT_EQ(fake.desktop->pastes().at(0).outcome, PasteRecord::Outcome::Pending);
  fake.clock->sleep_ms(119);
  EXPECT_EQ(field_text(*fake.desktop), "a");
  fake.clock->sleep_ms(1);
  EXPECT_EQ(field_text(*fake.desktop), "ab");
  EXPECT_EQ(fake.desktop->pastes().at(0).outcome, PasteRecord::Outcome::Applied);
  EXPECT_EQ(fake.desktop->pastes().at(0).applied_at_ms, 120u);
}

// The element is fetched before the paste and kept, since the point is what an old reference
// answers once its field has been replaced. It reports nothing rather than the new field's values,
// so a caller has to ask for the focused element again.
TEST(FakeDesktopPaste, RecreatedFieldHasANewRuntimeIdAndTheOldElementIsGone) {
  auto fake = make(scene_with_field({{"text", "a"}, {"paste", {{"recreate", true}}}}, "b"));
  auto client = fake.platform->automation->create_client();
  ASSERT_TRUE(client.ok());
  auto before = (*client)->focused_element();
  ASSERT_TRUE(before);
  EXPECT_EQ(before->runtime_id(), (std::vector<std::int32_t>{42, 7, 4, 5}));

  fake.platform->desktop->send_ctrl_v();

  EXPECT_EQ(before->runtime_id(), std::nullopt);
  EXPECT_EQ(before->read_text_pattern(), std::nullopt);
  auto after = (*client)->focused_element();
  ASSERT_TRUE(after);
  EXPECT_NE(after->runtime_id(), (std::vector<std::int32_t>{42, 7, 4, 5}));
  // The text survives the replacement: the old "a" and the pasted "b" are both in the new field.
  EXPECT_EQ(after->read_text_pattern()->text, u"ab");
}

// Each refusal leaves the same field text, so the outcome is what tells one reason from another.
struct RefusedCase {
  const char* name;
  Json extra;  // merged into the scene
  PasteRecord::Outcome outcome;
};

TEST(FakeDesktopPaste, CtrlVThatCannotPasteLeavesTheFieldAlone) {
  const RefusedCase cases[] = {
      {"shift still down", {{"keysDown", {"shift"}}}, PasteRecord::Outcome::KeysHeld},
      {"alt still down", {{"keysDown", {"alt"}}}, PasteRecord::Outcome::KeysHeld},
      {"clipboard without text",
       {{"clipboard", {{"formats", {{{"format", "CF_DIBV5"}, {"size", 40}}}}}}}, PasteRecord::Outcome::NoText},
      {"another program holds the clipboard",
       {{"timeline", {{{"at", 0}, {"do", "holdClipboard"}}}}}, PasteRecord::Outcome::ClipboardBusy},
      {"nothing in front", {{"foreground", 0}}, PasteRecord::Outcome::NoField},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json json = scene_with_field({{"text", "kept"}}, "note");
    // Top-level keys are replaced, not merged. The clipboard case therefore loses the "note" text
    // entirely and is left with the bitmap format alone.
    for (const auto& [key, value] : c.extra.items()) json[key] = value;
    auto fake = make(json);
    // The keys are delivered even though no paste comes of them, so the count stays 4 in each of
    // these cases.
    EXPECT_EQ(fake.platform->desktop->send_ctrl_v(), 4u);
    EXPECT_EQ(field_text(*fake.desktop), "kept");
    // A refused paste still leaves one record, and the size check guards the index below.
    ASSERT_EQ(fake.desktop->pastes().size(), 1u);
    EXPECT_EQ(fake.desktop->pastes()[0].outcome, c.outcome);
  }
}

TEST(FakeDesktopPaste, SendInputThatInsertsTooFewEventsIsCountedAndRecorded) {
  Json json = scene_with_field({{"text", "kept"}}, "note");
  // Set before make(), because the scene is parsed there.
  json["sendInputInserts"] = 0;
  auto fake = make(json);
  EXPECT_EQ(fake.platform->desktop->send_ctrl_v(), 0u);
  EXPECT_EQ(field_text(*fake.desktop), "kept");
  // The return value counts inserted events, while this log holds the four that were attempted,
  // each with its own inserted flag.
  const auto keys = fake.desktop->key_events();
  ASSERT_EQ(keys.size(), 4u);
  // 0x11 is the virtual key for Ctrl and 0x56 the one for V; Ctrl has to come first for the pair
  // to mean paste.
  EXPECT_EQ(keys[0].virtual_key, 0x11);
  EXPECT_EQ(keys[1].virtual_key, 0x56);
  EXPECT_TRUE(keys[2].key_up);
  EXPECT_FALSE(keys[3].inserted);
}

}  // namespace
}  // namespace quorvel::platform::fake

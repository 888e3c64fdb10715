// Inserts that stop at a gate before anything is pasted, or at a pre-paste check after the
// text was placed, each on the practice scene with one change staged.

#include <gtest/gtest.h>

#include <functional>

#include "common/clipboard_text.h"
#include "insert/worker.h"
#include "insert_scene_fixture.h"

namespace quorvel::insert::testing {
namespace {

using platform::fake::FakeField;

// Runs one table of inserts that must all end without text reaching the field, checking status,
// copy flag and clipboard for each. Every row starts from a freshly loaded scene, applies its
// stage function, and sends the same two-line text. Some rows stop before the clipboard is used.
// Others place the text and then fail a check while the insert waits for held shortcut keys, which
// opens a gap on the virtual clock for staged changes.
const std::string kRequestText = "Temp 38.9\nHR 120";
const std::string kPreparedMultiLine = "Temp 38.9\r\nHR 120";

// Selects the clipboard check made after each row. RequestText and PreparedText differ only in
// their line break, which is why the request has two lines.
enum class Clipboard {
  Untouched,     // the program never opened it: the user's content as it was
  Restored,      // our text went there and the user's content came back
  RequestText,   // the request's text as received
  PreparedText,  // the text shaped for the field
  OtherProgram,  // what another program put there, left alone
};

// One row: how to change the scene, what to send, and what must come out. The rows are filled by
// position, so a new member belongs at the end with a default.
struct GateCase {
  const char* name;
  // May be null, which leaves the scene as loaded.
  std::function<void(InsertSceneTest&, platform::fake::FakeDesktop&)> stage;
  const char* trigger;
  std::string expect_key;
  bool copy_on_fail;
  InsertStatus status;
  bool copied;
  Clipboard clipboard;
  // When set: this window is still in front afterwards, reached without bringing anything
  // to the front or waiting for it.
  platform::WindowHandle stays_in_front = 0;
};

// Builds a field with the identity and text the rows expect, so with_field changes one property at
// a time. The id 42, 1234, 4, 5 in window 65800 gives the key 65800:42.1234.4.5, and the selection
// 11 to 11 is a caret after the 11 characters of the text.
FakeField practice_field() {
  FakeField field;
  field.name = "Subjective";
  field.runtime_id = {42, 1234, 4, 5};
  field.text = u"Seen today.";
  field.selection = {11, 11};
  return field;
}

// Wraps a change to the field as a stage function. The field is rebuilt on each run, so a change
// cannot leak into another row.
std::function<void(InsertSceneTest&, platform::fake::FakeDesktop&)> with_field(
    std::function<void(FakeField&)> change) {
  return [change](InsertSceneTest&, platform::fake::FakeDesktop& desk) {
    FakeField field = practice_field();
    change(field);
    desk.focus_field(kPractice, field);
  };
}

// Makes the fixture's scheduling and settling helpers public, because the table's lambdas and
// hold_shortcut_keys are not members and could not call them otherwise.
class InsertGatesTest : public InsertSceneTest {
 public:
  using InsertSceneTest::at;
  using InsertSceneTest::settle_focus_change;
  void release_keys(std::vector<std::uint16_t> keys) {
    services->insert_state->set_release_keys(std::move(keys));
  }
};

// The shortcut Ctrl+Shift+E, pressed and still held.
void hold_shortcut_keys(InsertSceneTest& test, platform::fake::FakeDesktop& desk) {
  // The cast relies on the table being run only from an InsertGatesTest. The keys are named to the
  // insert state as well as pressed, since the insert waits for the ones it was told about.
  static_cast<InsertGatesTest&>(test).release_keys({platform::kVkShift, 'E'});
  desk.set_key(platform::kVkShift, true);
  desk.set_key('E', true);
}

const GateCase kCases[] = {
    {"panel in front, no latest target",
     [](InsertSceneTest&, platform::fake::FakeDesktop& desk) { desk.bring_to_front(kPanel); },
     "button", kFieldKey, false, InsertStatus::NoField, false, Clipboard::Untouched},
    {"panel in front, no latest target, copy on fail copies the text as received",
     [](InsertSceneTest&, platform::fake::FakeDesktop& desk) { desk.bring_to_front(kPanel); },
     "button", kFieldKey, true, InsertStatus::NoField, true, Clipboard::RequestText},
    {"latest target's window closed while the panel was in front",
     [](InsertSceneTest& t, platform::fake::FakeDesktop& desk) {
       // Settling first records the practice field as the latest target; closing its window then
       // makes that target stale rather than absent.
       static_cast<InsertGatesTest&>(t).settle_focus_change();
       desk.bring_to_front(kPanel);
       desk.close_window(kPractice, kPanel);
     },
     "button", kFieldKey, false, InsertStatus::NoField, false, Clipboard::Untouched},
    {"read-only field", with_field([](FakeField& f) { f.read_only = true; }), "hotkey", kFieldKey,
     false, InsertStatus::NoField, false, Clipboard::Untouched},
    {"disabled field", with_field([](FakeField& f) { f.enabled = false; }), "hotkey", kFieldKey,
     false, InsertStatus::NoField, false, Clipboard::Untouched},
    {"password field", with_field([](FakeField& f) { f.password = true; }), "button", kFieldKey,
     true, InsertStatus::NoField, true, Clipboard::RequestText},
    {"focused button", with_field([](FakeField& f) {
       // Without the value and text patterns the button offers nothing to paste into. The expected
       // key is 65800:none, which matches, so the status is NoField and not Changed.
       f.control_type = platform::kControlButton;
       f.value_pattern = f.text_pattern = false;
     }),
     "hotkey", "65800:none", false, InsertStatus::NoField, false, Clipboard::Untouched},
    {"elevated program, clipboard untouched",
     [](InsertSceneTest&, platform::fake::FakeDesktop& desk) { desk.bring_to_front(kElevated); },
     "hotkey", "67000:none", false, InsertStatus::Elevated, false, Clipboard::Untouched},
    {"button into a remote session",
     [](InsertSceneTest&, platform::fake::FakeDesktop& desk) { desk.bring_to_front(kRemote); },
     "button", "66000:window", false, InsertStatus::Opaque, false, Clipboard::Untouched},
    {"a trigger spelt HOTKEY counts as a button",
     [](InsertSceneTest&, platform::fake::FakeDesktop& desk) { desk.bring_to_front(kRemote); },
     "HOTKEY", "66000:window", false, InsertStatus::Opaque, false, Clipboard::Untouched},
    {"shortcut from the panel while the latest target is a remote session",
     [](InsertSceneTest& t, platform::fake::FakeDesktop& desk) {
       // The remote session has to settle as the latest target before the panel comes forward. A
       // blind paste needs that window to be in front already, so even a shortcut is refused from
       // the panel, with no attempt to refocus.
       desk.bring_to_front(kRemote);
       static_cast<InsertGatesTest&>(t).settle_focus_change();
       desk.bring_to_front(kPanel);
     },
     "hotkey", "66000:window", true, InsertStatus::Opaque, true, Clipboard::RequestText, kPanel},
    {"expected key differs by one character", nullptr, "button", "65800:42.1234.4.6", false,
     InsertStatus::Changed, false, Clipboard::Untouched},
    {"clipboard held open by another program",
     [](InsertSceneTest&, platform::fake::FakeDesktop& desk) {
       // Copy on fail is asked for but copied stays false: the same blocked clipboard prevents the
       // fallback copy too.
       desk.other_program_holds_clipboard(true);
     },
     "button", kFieldKey, true, InsertStatus::Changed, false, Clipboard::Untouched},
    {"focus moved to another program before Ctrl+V",
     [](InsertSceneTest& t, platform::fake::FakeDesktop& desk) {
       // The held keys make the insert wait after placing its text. The change at 10 ms falls into
       // that wait, and the release at 30 ms, well under the 500 ms limit, lets the insert go on
       // to its last checks.
       hold_shortcut_keys(t, desk);
       // The scheduled lambdas run after this stage function has returned, so they hold a copy of
       // the pointer and not a reference to a local.
       auto* d = &desk;
       static_cast<InsertGatesTest&>(t).at(10, [d] { d->bring_to_front(kRemote); });
       static_cast<InsertGatesTest&>(t).at(30, [d] {
         d->set_key('E', false);
         d->set_key(platform::kVkShift, false);
       });
     },
     "hotkey", kFieldKey, false, InsertStatus::Changed, false, Clipboard::Restored},
    {"field recreated before Ctrl+V",
     [](InsertSceneTest& t, platform::fake::FakeDesktop& desk) {
       hold_shortcut_keys(t, desk);
       auto* d = &desk;
       // Only the field changes while its window stays in front, so comparing windows alone would
       // miss it. The text was already placed, so copy on fail leaves the prepared form.
       static_cast<InsertGatesTest&>(t).at(10, [d] { d->recreate_field(kPractice); });
       static_cast<InsertGatesTest&>(t).at(30, [d] {
         d->set_key('E', false);
         d->set_key(platform::kVkShift, false);
       });
     },
     "hotkey", kFieldKey, true, InsertStatus::Changed, true, Clipboard::PreparedText},
    {"clipboard changed by another program before Ctrl+V",
     [](InsertSceneTest& t, platform::fake::FakeDesktop& desk) {
       hold_shortcut_keys(t, desk);
       auto* d = &desk;
       // Newer content from another program wins: the insert neither pastes it nor writes the
       // user's earlier content over it.
       static_cast<InsertGatesTest&>(t).at(10, [d] {
         d->other_program_sets_clipboard(
             {{platform::kCfUnicodeText, clipboard_text::encode(u"copied elsewhere")}});
       });
       static_cast<InsertGatesTest&>(t).at(30, [d] {
         d->set_key('E', false);
         d->set_key(platform::kVkShift, false);
       });
     },
     "hotkey", kFieldKey, false, InsertStatus::Changed, false, Clipboard::OtherProgram},
    {"shortcut keys held past 500 ms, copy on fail leaves the prepared text",
     [](InsertSceneTest& t, platform::fake::FakeDesktop& desk) { hold_shortcut_keys(t, desk); },
     "hotkey", kFieldKey, true, InsertStatus::KeysHeld, true, Clipboard::PreparedText},
    {"shortcut keys held past 500 ms, the user's clipboard comes back",
     [](InsertSceneTest& t, platform::fake::FakeDesktop& desk) { hold_shortcut_keys(t, desk); },
     "hotkey", kFieldKey, false, InsertStatus::KeysHeld, false, Clipboard::Restored},
    {"Ctrl+V cannot be injected",
     [](InsertSceneTest&, platform::fake::FakeDesktop& desk) { desk.set_send_input_inserts(0); },
     "button", kFieldKey, false, InsertStatus::Rejected, false, Clipboard::Restored},
};

TEST_F(InsertGatesTest, EachGateEndsTheInsertWithItsStatus) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The services of the previous row are shut down before a new scene replaces the desktop they
    // work on. On the first row there are none yet.
    if (services) app::shutdown_services(*services);
    services.reset();
    load();
    // Read before staging, so the Untouched rows prove that neither the stage nor the insert wrote
    // to the clipboard.
    const std::uint32_t sequence_before = desk().clipboard_sequence();
    if (c.stage) c.stage(*this, desk());

    // Read after staging, so time spent settling focus changes is not counted as a wait by the
    // insert.
    const std::uint64_t started_ms = desk().elapsed_ms();
    const InsertOutcome outcome = insert(kRequestText, c.trigger, c.expect_key, c.copy_on_fail);
    EXPECT_EQ(status_text(outcome.status), std::string(status_text(c.status)));
    EXPECT_EQ(outcome.copied, c.copied);
    // False even when another program changed the clipboard, because that happened before the
    // paste and is already reported as Changed.
    EXPECT_FALSE(outcome.clipboard_changed);

    // Empty when the row closed the practice window, and then there is no text to check.
    if (const auto field = desk().field(kPractice)) {
      EXPECT_EQ(field->text, u"Seen today.") << "nothing may reach the field";
    }
    if (c.stays_in_front != 0) {
      EXPECT_EQ(desk().foreground(), c.stays_in_front);
      EXPECT_TRUE(desk().foreground_calls().empty()) << "nothing was brought to the front";
      // Virtual time moves only with waits, so an unchanged clock proves there was none.
      EXPECT_EQ(desk().elapsed_ms(), started_ms) << "no wait for a refocus";
    }
    switch (c.clipboard) {
      case Clipboard::Untouched:
        EXPECT_FALSE(program_changed_clipboard());
        // The sequence number would also reveal a write that was later undone, which comparing the
        // content would not.
        EXPECT_EQ(desk().clipboard_sequence(), sequence_before);
        break;
      case Clipboard::Restored:
        EXPECT_EQ(desk().clipboard_text(), std::string(kUserText));
        EXPECT_EQ(desk().clipboard_entries().size(), 2u) << "the HTML form came back too";
        break;
      case Clipboard::RequestText:
        EXPECT_EQ(desk().clipboard_text(), kRequestText);
        break;
      case Clipboard::PreparedText:
        EXPECT_EQ(desk().clipboard_text(), kPreparedMultiLine);
        break;
      case Clipboard::OtherProgram:
        EXPECT_EQ(desk().clipboard_text(), std::string("copied elsewhere"));
        break;
    }
  }
}

}  // namespace
}  // namespace quorvel::insert::testing

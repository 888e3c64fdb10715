// The fake desktop's rules that the engine's own tests lean on: who may use the clipboard
// and how its sequence number moves, what a hung window costs, which elements go stale,
// and which focus changes are announced.

#include "platform/fake/fake_desktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/fake/scene_loader.h"

namespace quorvel::platform::fake {
namespace {

// These handles must match the ones written in kScene. kPmsEdit is a child of kPms, and the other
// three are top-level windows.
constexpr WindowHandle kPanel = 1001;
constexpr WindowHandle kPms = 2001;
constexpr WindowHandle kPmsEdit = 2002;
constexpr WindowHandle kOther = 3001;

// The starting desktop for these tests, which rely on its exact values: the sequence number 50,
// the field text "abc" with selection 1 to 2, and kPms in front. The three programs differ on
// purpose: one can be opened and read, one cannot be opened, and one opens but hides its integrity
// level.
const char* const kScene = R"({
  "processes": [
    {"id": 4242, "image": "C:\\PMS\\Cornerstone.exe"},
    {"id": 5151, "image": "C:\\Windows\\regedit.exe", "canOpen": false},
    {"id": 6161, "image": "C:\\Tools\\odd.exe", "integrity": "unreadable"}
  ],
  "windows": [
    {"handle": 1001, "process": 100, "class": "quorvel-panel"},
    {"handle": 2001, "process": 4242, "class": "PmsMain", "title": "Patient",
     "field": {"nativeWindow": 2002, "text": "abc", "selection": [1, 2], "runtimeId": [42, 9, 4, 5]}},
    {"handle": 2002, "parent": 2001, "class": "Edit", "style": 4},
    {"handle": 3001, "process": 5151, "class": "Regedit",
     "field": {"controlType": "document", "textPattern": false, "fails": ["runtimeId", "documentRange"]}}
  ],
  "foreground": 2001,
  "clipboard": {"sequence": 50, "formats": [{"format": "CF_UNICODETEXT", "text": "user"}]}
})";

// Builds a separate desktop for each call, so sequence numbers and virtual time start afresh in
// each test. A test that needs more passes an edited copy of the scene.
FakeDesktopPlatform make(const std::string& json = kScene) {
  auto scene = parse_scene_text(json);
  EXPECT_TRUE(scene.ok()) << scene.error();
  auto made = make_fake_desktop_platform(*scene);
  EXPECT_TRUE(made.ok()) << made.error();
  return std::move(*made);
}

// Runs f on a second thread and waits for its result. launch::async is required, as a deferred
// call would run on the calling thread and the ownership checks would see the owner. Because it
// blocks, f may capture locals by reference.
template <typename F>
auto on_other_thread(F f) {
  return std::async(std::launch::async, f).get();
}

TEST(FakeDesktopClipboard, OnlyTheThreadThatOpenedItMayUseIt) {
  auto fake = make();
  Clipboard& clipboard = *fake.platform->clipboard;
  EXPECT_FALSE(clipboard.empty()) << "EmptyClipboard needs an open clipboard";
  EXPECT_FALSE(clipboard.set_data(kCfUnicodeText, "x"));
  EXPECT_EQ(clipboard.get_data(kCfUnicodeText), std::nullopt);

  ASSERT_TRUE(clipboard.open(kPanel));
  EXPECT_FALSE(on_other_thread([&] { return clipboard.open(0); }));
  EXPECT_FALSE(on_other_thread([&] { return clipboard.empty(); }));
  EXPECT_FALSE(on_other_thread([&] { return clipboard.close(); }));
  // The size is in bytes and counts the terminator: (4 + 1) units of 2 bytes make 10.
  EXPECT_EQ(clipboard.data_size(kCfUnicodeText), 10u);  // "user" and its NUL in UTF-16
  EXPECT_TRUE(clipboard.close());
  EXPECT_FALSE(clipboard.close());
  // Open and close sit in one lambda because each call starts its own thread, and a close from
  // another thread would be refused.
  EXPECT_TRUE(on_other_thread([&] { return clipboard.open(0) && clipboard.close(); }));

  const auto log = fake.desktop->clipboard_log();
  ASSERT_GE(log.size(), 2u);
  // The empty and set_data calls refused before the first open left no record, so the log begins
  // with the open itself.
  EXPECT_EQ(log[0].action, ClipboardRecord::Action::Open);
  EXPECT_EQ(log[0].owner, kPanel);
  EXPECT_EQ(log[1].action, ClipboardRecord::Action::OpenRefused);
}

// From 50, emptying gives 51 and the two writes give 52 and 53. Registering a format, opening and
// closing do not count.
TEST(FakeDesktopClipboard, EveryChangeBumpsTheSequenceNumberAndIsRecorded) {
  auto fake = make();
  Clipboard& clipboard = *fake.platform->clipboard;
  const ClipboardFormat marker = clipboard.register_format("CanIncludeInClipboardHistory");
  ASSERT_TRUE(clipboard.open(0));
  ASSERT_TRUE(clipboard.empty());
  EXPECT_EQ(clipboard.sequence_number(), 51u);
  ASSERT_TRUE(clipboard.set_data(marker, std::string(4, '\0')));
  // "no" in little-endian UTF-16 with its terminator. The length is passed because building the
  // string from the bare literal would stop at the first zero byte.
  ASSERT_TRUE(clipboard.set_data(kCfUnicodeText, std::string("n\0o\0\0\0", 6)));
  ASSERT_TRUE(clipboard.close());
  EXPECT_EQ(clipboard.sequence_number(), 53u);
  EXPECT_EQ(fake.desktop->clipboard_text(), "no");

  const auto writes = fake.desktop->program_clipboard_writes();
  // Emptying raises the sequence number but is not listed as a write, so two entries are expected
  // and not three.
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].format, marker);
  EXPECT_EQ(writes[1].format, kCfUnicodeText);
  EXPECT_EQ(writes[1].sequence, 53u);

  fake.desktop->other_program_sets_clipboard({{kCfUnicodeText, "x"}, {kCfText, "y"}});
  // One empty and two formats move the number from 53 to 56.
  EXPECT_EQ(clipboard.sequence_number(), 56u) << "another program: one empty and one set per format";
}

TEST(FakeDesktopClipboard, RegisteredNamesKeepTheirIdInAnyCase) {
  auto fake = make();
  Clipboard& clipboard = *fake.platform->clipboard;
  const ClipboardFormat html = clipboard.register_format("HTML Format");
  EXPECT_GE(html, 0xC000u);
  EXPECT_EQ(clipboard.register_format("html FORMAT"), html);
  EXPECT_NE(clipboard.register_format("Rich Text Format"), html);
  EXPECT_EQ(clipboard.register_format(""), 0u);
}

TEST(FakeDesktopClipboard, AnotherProgramHoldingItRefusesOpenUntilItLetsGo) {
  // Inserts the timeline just before the last closing brace, which is the one that ends the scene
  // object.
  auto fake = make(std::string(kScene).insert(std::string(kScene).rfind('}'),
                                              R"(, "timeline": [{"at": 10, "do": "holdClipboard", "until": 40}])"));
  Clipboard& clipboard = *fake.platform->clipboard;
  // The hold covers 10 up to but not including 40. The open is refused at 10 and again at 39, then
  // succeeds at 40.
  fake.clock->advance(10);
  EXPECT_FALSE(clipboard.open(0));
  fake.clock->advance(29);
  EXPECT_FALSE(clipboard.open(0));
  fake.clock->advance(1);
  EXPECT_TRUE(clipboard.open(0));
  EXPECT_TRUE(clipboard.close());
  int refused = 0;
  for (const auto& record : fake.desktop->clipboard_log()) refused += record.action == ClipboardRecord::Action::OpenRefused;
  EXPECT_EQ(refused, 2);
}

// While this program has the clipboard open, the other's write is held back: the old text and the
// number 50 stay visible. Closing lets it through, and one empty plus one set bring the number to
// 52.
TEST(FakeDesktopClipboard, AnotherProgramsWriteWaitsUntilTheProgramClosesTheClipboard) {
  auto fake = make();
  Clipboard& clipboard = *fake.platform->clipboard;
  ASSERT_TRUE(clipboard.open(0));
  fake.desktop->other_program_sets_clipboard({{kCfText, std::string("theirs\0", 7)}});
  EXPECT_TRUE(clipboard.is_format_available(kCfUnicodeText));
  EXPECT_EQ(clipboard.sequence_number(), 50u);
  ASSERT_TRUE(clipboard.close());
  EXPECT_FALSE(clipboard.is_format_available(kCfUnicodeText));
  EXPECT_TRUE(clipboard.is_format_available(kCfText));
  EXPECT_EQ(clipboard.sequence_number(), 52u);
}

TEST(FakeDesktopMessages, EditMessagesReadTheFieldOfTheirWindow) {
  auto fake = make();
  Desktop& desktop = *fake.platform->desktop;
  EXPECT_EQ(desktop.send_get_text_length(kPmsEdit, 300).value, 3u);
  // The size counts the terminator, so a buffer of 3 holds two characters of "abc". Reading a
  // whole text takes its length plus one.
  auto text = desktop.send_get_text(kPmsEdit, 3, 300);  // room for two units and the NUL
  EXPECT_TRUE(text.ok());
  EXPECT_EQ(text.value, u"ab");
  // The start is packed in the low 16 bits and the end in the high 16 bits: 1 and 2 become 131073.
  EXPECT_EQ(desktop.send_get_selection(kPmsEdit, 300).value, 1u | (2u << 16));
  // A handle that names no window fails at once, which callers can tell apart from a window that
  // timed out.
  EXPECT_EQ(desktop.send_get_text_length(9999, 300).status, MessageStatus::Failed);
}

TEST(FakeDesktopMessages, SelectionPositionsAreCutToSixteenBitsAsEmGetSelGivesThem) {
  auto fake = make();
  // The text is set through the top-level window and read below through its edit child; both lead
  // to the same field.
  fake.desktop->set_field_text(kPms, std::u16string(70000, u'x'), TextSelection{69999, 70000});
  auto selection = fake.platform->desktop->send_get_selection(kPmsEdit, 300);
  ASSERT_TRUE(selection.ok());
  // 69999 loses 65536 and comes back as 4463, and 70000 as 4464. In long texts a position from
  // this message cannot be told from a much smaller one.
  EXPECT_EQ(selection.value & 0xFFFF, 69999u & 0xFFFF);
  EXPECT_EQ(selection.value >> 16, 70000u & 0xFFFF);
}

TEST(FakeDesktopMessages, AHungWindowCostsExactlyTheTimeOutOnTheVirtualClock) {
  auto fake = make();
  fake.desktop->set_hung(kPms, true);  // the program is hung: its child windows too
  Desktop& desktop = *fake.platform->desktop;
  // Measured in real time to show that the time-outs are not waited for: one genuine 300 ms wait
  // would already break the limit below.
  const auto real_start = std::chrono::steady_clock::now();
  EXPECT_EQ(desktop.send_get_text_length(kPmsEdit, 300).status, MessageStatus::TimedOut);
  EXPECT_EQ(desktop.send_get_text(kPmsEdit, 10, 300).status, MessageStatus::TimedOut);
  EXPECT_EQ(desktop.send_get_selection(kPmsEdit, 300).status, MessageStatus::TimedOut);
  // Three calls at 300 ms each. The cost adds up per call, so code that sends several messages to
  // a hung window pays for each of them.
  EXPECT_EQ(fake.clock->elapsed_ms(), 900u);
  EXPECT_LT(std::chrono::steady_clock::now() - real_start, std::chrono::milliseconds(300));

  fake.desktop->set_hung(kPms, false);
  EXPECT_TRUE(desktop.send_get_text_length(kPmsEdit, 300).ok());
  // A window that answers costs no virtual time, so the total stays at 900.
  EXPECT_EQ(fake.clock->elapsed_ms(), 900u);
}

TEST(FakeDesktopProcesses, ProcessesThatCannotBeOpenedOrReadSayWhichItIs) {
  auto fake = make();
  Desktop& desktop = *fake.platform->desktop;
  EXPECT_EQ(desktop.process_image_path(4242), "C:\\PMS\\Cornerstone.exe");
  EXPECT_EQ(desktop.process_image_path(5151), std::nullopt);
  // A program that cannot be opened has opened false; one that opens but will not tell its level
  // has opened true and no level. Ids absent from the scene, 0 and 777 here, answer like a program
  // that cannot be opened.
  EXPECT_FALSE(desktop.process_integrity(5151).opened);
  EXPECT_TRUE(desktop.process_integrity(6161).opened);
  EXPECT_EQ(desktop.process_integrity(6161).level, std::nullopt);
  EXPECT_EQ(desktop.process_image_path(0), std::nullopt);
  EXPECT_FALSE(desktop.process_integrity(777).opened);
}

TEST(FakeDesktopAutomation, ElementsGoStaleWhenTheirFieldOrWindowGoes) {
  auto fake = make();
  auto client = fake.platform->automation->create_client();
  ASSERT_TRUE(client.ok());
  auto element = (*client)->focused_element();
  ASSERT_TRUE(element);
  EXPECT_EQ(element->runtime_id(), (std::vector<std::int32_t>{42, 9, 4, 5}));
  EXPECT_EQ(element->read_text_pattern()->selection, (TextSelection{1, 2}));

  // Replaces the field inside the same window. Elements already handed out do not follow it: their
  // values turn to nullopt and their pattern checks to false.
  fake.desktop->recreate_field(kPms);
  EXPECT_EQ(element->name(), std::nullopt);
  EXPECT_FALSE(element->has_value_pattern());
  auto fresh = (*client)->focused_element();
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh->runtime_id(), element->runtime_id());

  // Closing the top-level window takes its edit child and the field with it. Nothing else is
  // brought forward, so the foreground is 0 and there is no focused element.
  fake.desktop->close_window(kPms);
  EXPECT_EQ(fresh->control_type(), std::nullopt);
  EXPECT_FALSE(fake.platform->desktop->is_window(kPmsEdit));
  EXPECT_EQ(fake.platform->desktop->foreground_window(), 0);
  EXPECT_EQ((*client)->focused_element(), nullptr);
}

TEST(FakeDesktopAutomation, FailingCallsFailAloneAndTheOthersStillAnswer) {
  auto fake = make();
  // The field of kOther is set up in the scene to fail for its runtime id and to offer no text
  // pattern.
  fake.desktop->bring_to_front(kOther);
  auto client = fake.platform->automation->create_client();
  auto element = (*client)->focused_element();
  ASSERT_TRUE(element);
  EXPECT_EQ(element->runtime_id(), std::nullopt);
  EXPECT_EQ(element->control_type(), kControlDocument);
  EXPECT_FALSE(element->has_text_pattern());
  EXPECT_EQ(element->read_text_pattern(), std::nullopt);
  // A field without text gives an empty value, not nullopt, which is kept for calls that fail. In
  // the same way native_window is 0 because the scene names none.
  EXPECT_EQ(element->value(), u"");
  EXPECT_EQ(element->native_window(), 0);
  // The process id is still known although that program cannot be opened.
  EXPECT_EQ(element->process_id(), 5151u);
}

TEST(FakeDesktopAutomation, ADesktopWithoutAutomationRefusesAClient) {
  auto fake = make();
  // Switched off after the platform was built, so the refusal comes from create_client and not
  // from setting up the desktop.
  fake.desktop->set_automation_available(false);
  EXPECT_FALSE(fake.platform->automation->create_client().ok());
}

TEST(FakeDesktopFocus, ForegroundAndFocusChangesAreAnnouncedInOrder) {
  auto clock = std::make_shared<FakeClock>();
  auto desktop = FakeDesktop::create(clock);
  auto scene = parse_scene_text(kScene);
  ASSERT_TRUE(desktop->load(*scene));
  std::vector<std::pair<std::uint32_t, WindowHandle>> seen;
  // Attached after load, so the list starts with the changes made below and not with the scene's
  // own starting focus.
  desktop->set_focus_listener([&](std::uint32_t event, WindowHandle window) { seen.emplace_back(event, window); });

  desktop->bring_to_front(kOther);
  desktop->bring_to_front(kPmsEdit);  // a child: its top-level window comes to the front
  desktop->bring_to_front(kPms);      // already in front: nothing to announce
  desktop->focus_field(kPms, FakeField{});
  desktop->focus_field(kOther, FakeField{});  // not in front: no focus event
  using P = std::pair<std::uint32_t, WindowHandle>;
  // 3 is the Win32 foreground event and 0x8005 the focus event, and the foreground one comes
  // first. Focus names the field's native window when it has one: kPmsEdit for the scene's field,
  // but kPms itself once focus_field puts in a default field that names none.
  EXPECT_EQ(seen, (std::vector<P>{{3, kOther}, {0x8005, kOther}, {3, kPms}, {0x8005, kPmsEdit}, {0x8005, kPms}}));
  EXPECT_EQ(desktop->foreground(), kPms);
}

TEST(FakeDesktopFocus, SetForegroundFollowsTheScenesPolicyAndIsRecorded) {
  auto fake = make();
  Desktop& desktop = *fake.platform->desktop;
  // kPms is in front in the scene, so another window is brought forward first; otherwise the
  // request below would change nothing.
  fake.desktop->bring_to_front(kPanel);
  fake.desktop->set_foreground_policy(true, 30);
  // Success means the request was granted, not that it has happened: the switch comes 30 ms later
  // on the virtual clock. A caller has to look at the foreground window again before relying on
  // it.
  EXPECT_TRUE(desktop.set_foreground_window(kPms));
  EXPECT_EQ(desktop.foreground_window(), kPanel);
  fake.clock->sleep_ms(30);
  EXPECT_EQ(desktop.foreground_window(), kPms);

  fake.desktop->set_foreground_policy(false, 0);
  EXPECT_FALSE(desktop.set_foreground_window(kOther));
  EXPECT_EQ(desktop.foreground_window(), kPms);
  const auto calls = fake.desktop->foreground_calls();
  // Both requests made through the platform are recorded, the refused one included. The
  // bring_to_front call above is not among them.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].granted);
  EXPECT_EQ(calls[1].window, kOther);
  EXPECT_FALSE(calls[1].granted);
}

}  // namespace
}  // namespace quorvel::platform::fake

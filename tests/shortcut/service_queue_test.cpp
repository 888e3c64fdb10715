// The command queue of the running service: shortcut and list changes, their order, the
// status wait, Stop and the hook procedure's re-entrancy rule.

#include <gtest/gtest.h>

#include "shortcut/service_fixture.h"

namespace quorvel::shortcut::testing {
namespace {

using platform::fake::HotKeyCall;
using platform::kModNoRepeat;

Shortcut parsed(std::string_view text) { return parse_shortcut(text).value(); }

TEST_F(ShortcutServiceTest, StoredTextThatNoLongerParsesRunsAsTheDefault) {
  struct Case {
    const char* stored;
    const char* running;
  };
  const Case cases[] = {{"Win+Q", "Ctrl+Shift+E"},
                        {"", "Ctrl+Shift+E"},
                        {"Ctrl+Space", "Ctrl+Shift+E"},
                        {"ctrl + alt + k", "Ctrl+Alt+K"},
                        {"F8", "F8"}};
  for (const Case& c : cases) EXPECT_EQ(startup_shortcut(c.stored).text, c.running) << c.stored;

  start("Win+Q", {});
  EXPECT_EQ(service->status().combo, "Ctrl+Shift+E");
  EXPECT_EQ(loop.registered().at(kHotKeyId), (platform::fake::HotKeyCombo{kCtrlShift, 0x45}));
}

TEST_F(ShortcutServiceTest, TwoQuickShortcutChangesAreHandledInOrder) {
  start("Ctrl+Shift+E", {});
  loop.hold();  // both commands wait in the queue before the thread looks
  service->post(SetShortcut{parsed("Ctrl+Shift+K")});
  service->post(SetShortcut{parsed("Alt+F4")});
  loop.release();

  const std::vector<HotKeyCall> expected = {
      {HotKeyCall::Kind::Register, kHotKeyId, kCtrlShift | kModNoRepeat, 0x45, true},
      {HotKeyCall::Kind::Unregister, kHotKeyId, kCtrlShift, 0x45, true},
      {HotKeyCall::Kind::Register, kHotKeyId, kCtrlShift | kModNoRepeat, 0x4B, true},
      {HotKeyCall::Kind::Unregister, kHotKeyId, kCtrlShift, 0x4B, true},
      {HotKeyCall::Kind::Register, kHotKeyId, 0x1 | kModNoRepeat, 0x73, true},
  };
  EXPECT_EQ(loop.hot_key_calls(), expected);
  EXPECT_EQ(release_key_writes, (std::vector<std::vector<std::uint16_t>>{{16, 75}, {18, 115}}));
  EXPECT_EQ(status_events(), (std::vector<Json>{status_json("Ctrl+Shift+E", true, false, {}),
                                                status_json("Ctrl+Shift+K", true, false, {}),
                                                status_json("Alt+F4", true, false, {})}));
}

TEST_F(ShortcutServiceTest, NewShortcutClearsTheConflictBeforeTryingItsOwnCombination) {
  loop.hold_by_other_program(kCtrlShift, 0x45);
  start("Ctrl+Shift+E", {"Cornerstone.exe"});
  bring_program("Cornerstone.exe");
  ASSERT_TRUE(service->status().conflict);

  // Outside the list the new shortcut is not tried, so nothing is in conflict any more.
  bring_program("notepad.exe");
  service->post(SetShortcut{parsed("Ctrl+Shift+K")});
  EXPECT_EQ(service->status(), (HotkeyStatus{"Ctrl+Shift+K", false, false, {"Cornerstone.exe"}}));

  bring_program("Cornerstone.exe");
  EXPECT_EQ(service->status(), (HotkeyStatus{"Ctrl+Shift+K", true, false, {"Cornerstone.exe"}}));
}

TEST_F(ShortcutServiceTest, NewListKeepsTheRegistrationWhileItIsLookedAt) {
  start("Ctrl+Shift+E", {});
  bring_program("Cornerstone.exe");
  service->post(SetAllowlist{{"Cornerstone.exe"}});
  EXPECT_EQ(register_attempts(), 1);
  EXPECT_EQ(loop.hot_key_calls().size(), 1u);  // no unregister in between
  EXPECT_EQ(service->status(), (HotkeyStatus{"Ctrl+Shift+E", true, false, {"Cornerstone.exe"}}));

  service->post(SetAllowlist{{"Vetlink.exe"}});
  EXPECT_EQ(service->status(), (HotkeyStatus{"Ctrl+Shift+E", false, false, {"Vetlink.exe"}}));
  EXPECT_EQ(status_events().size(), 3u);
}

TEST_F(ShortcutServiceTest, StatusWaitAnswersAtOnceWhenTheStatusMatches) {
  start("Ctrl+Shift+E", {"Cornerstone.exe"});
  loop.hold();  // the thread is busy: only what is published already can answer
  const std::uint64_t before = clock.now_ms();
  EXPECT_EQ(service->wait_for_status("Ctrl+Shift+E", {"Cornerstone.exe"}).combo, "Ctrl+Shift+E");
  EXPECT_EQ(clock.now_ms(), before);
  loop.release();
}

TEST_F(ShortcutServiceTest, StatusWaitGivesUpAfterHalfASecondWithTheStatusLastRead) {
  start("Ctrl+Shift+E", {});
  loop.hold();
  service->post(SetShortcut{parsed("Ctrl+Shift+K")});
  const std::uint64_t before = clock.now_ms();
  const HotkeyStatus status = service->wait_for_status("Ctrl+Shift+K", {});
  const std::uint64_t waited = clock.now_ms() - before;
  EXPECT_EQ(status.combo, "Ctrl+Shift+E");
  EXPECT_GT(waited, kStatusWaitMs);
  EXPECT_LE(waited, kStatusWaitMs + kStatusPollMs);

  // A list that differs keeps the wait going as well, even with the right text.
  loop.release();
  EXPECT_EQ(service->wait_for_status("Ctrl+Shift+K", {"Cornerstone.exe"}).allowlist,
            std::vector<std::string>{});
}

TEST_F(ShortcutServiceTest, StopUnregistersAndDropsWhatIsStillQueued) {
  start("Ctrl+Shift+E", {});
  loop.hold();
  service->post(Stop{});
  service->post(SetAllowlist{{"Cornerstone.exe"}});
  loop.release();
  service->stop();

  EXPECT_TRUE(loop.thread_ended());
  EXPECT_TRUE(loop.registered().empty());
  EXPECT_EQ(loop.hot_key_calls().back().kind, HotKeyCall::Kind::Unregister);
  EXPECT_EQ(service->status().allowlist, std::vector<std::string>{});
  EXPECT_EQ(loop.hook_count(), 0);
}

TEST_F(ShortcutServiceTest, BadgesAreShownByTheShortcutThreadInQueueOrder) {
  start("Ctrl+Shift+E", {});
  loop.hold();
  service->post(ShowBadge{{"Inserted", platform::Rect{500, 500, 501, 516}, badge::BadgeTone::Success}});
  service->post(SetShortcut{parsed("Ctrl+Shift+K")});
  service->post(ShowBadge{{"Not inserted\nThe field is read-only", std::nullopt, badge::BadgeTone::Error}});
  EXPECT_EQ(badge_window.record().shows, 0);  // nothing drawn before the thread gets to it
  loop.release();

  const auto shown = badge_window.record();
  EXPECT_EQ(shown.creations, 1);
  EXPECT_EQ(shown.shows, 2);
  EXPECT_TRUE(shown.visible);
  ASSERT_EQ(shown.content.lines.size(), 2u);
  EXPECT_EQ(shown.content.lines[0].text, "Not inserted");
  EXPECT_EQ(service->status().combo, "Ctrl+Shift+K");

  // The thread takes its badge down when it ends, so no timer fires after it.
  service->stop();
  EXPECT_FALSE(badge_window.record().visible);
  EXPECT_FALSE(badge_window.record().timer_running);
}

TEST_F(ShortcutServiceTest, HookCallsArrivingWhileTheThreadIsBusyAreDropped) {
  start("Ctrl+Shift+E", {"Cornerstone.exe"});
  const int reads_before = foreground_reads;
  // While the thread handles SetShortcut, a foreground event arrives re-entrantly.
  on_release_keys = [this] {
    {
      std::lock_guard lock(mutex);
      foreground = {ForegroundProgram::Kind::Other, std::string("Cornerstone.exe")};
    }
    loop.raise_win_event_reentrantly(platform::kEventSystemForeground, 0x500);
  };
  service->post(SetShortcut{parsed("Ctrl+Shift+K")});
  on_release_keys = nullptr;

  EXPECT_EQ(focus_jobs.load(), 0);
  EXPECT_EQ(foreground_reads, reads_before + 1);  // only the command's own evaluation
  // That evaluation still saw the listed program in front.
  EXPECT_TRUE(service->status().active);
}

}  // namespace
}  // namespace quorvel::shortcut::testing

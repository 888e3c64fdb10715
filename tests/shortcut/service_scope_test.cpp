// Scope evaluation, conflicts and the hotkey-status events of the running service.

#include <gtest/gtest.h>

#include "shortcut/service_fixture.h"

namespace quorvel::shortcut::testing {
namespace {

using platform::fake::HotKeyCall;
using platform::kModNoRepeat;

// Virtual-key code of E, kept apart from the modifiers because the loop takes the two as separate
// values.
constexpr std::uint16_t kKeyE = 0x45;

// An empty list puts every program in scope, so start-up registers at once. Notepad, the panel and
// a program whose name can't be read must then leave that registration alone.
TEST_F(ShortcutServiceTest, EmptyListRegistersAtStartAndStaysWhateverIsInFront) {
  start("Ctrl+Shift+E", {});
  bring_program("notepad.exe");
  bring_panel();
  bring_to_front({ForegroundProgram::Kind::Other, std::nullopt});

  // The whole call log is compared, not just the final status: an unregister followed by a new
  // register would end in the same status and otherwise go unnoticed.
  const std::vector<HotKeyCall> expected = {
      {HotKeyCall::Kind::Register, kHotKeyId, kCtrlShift | kModNoRepeat, kKeyE, true}};
  EXPECT_EQ(loop.hot_key_calls(), expected);
  EXPECT_EQ(status_events(), std::vector<Json>{status_json("Ctrl+Shift+E", true, false, {})});
  EXPECT_EQ(service->status(), (HotkeyStatus{"Ctrl+Shift+E", true, false, {}}));
}

// The steps form one sequence, each starting from the state the step before left behind, so
// reordering rows changes what they prove.
TEST_F(ShortcutServiceTest, ListedProgramRegistersOthersUnregisterThePanelChangesNothing) {
  const std::vector<std::string> list = {"Cornerstone.exe"};
  start("Ctrl+Shift+E", list);  // Notepad in front: nothing to register, nothing changed
  EXPECT_TRUE(status_events().empty());

  // events_so_far is a running total since start-up, not the number of events the step itself
  // adds.
  struct Step {
    const char* what;
    ForegroundProgram program;
    bool active;
    std::size_t events_so_far;
  };
  // The total rises only where active flips: on at row 1, off at Notepad, on again at the eighth
  // row, off at the last. The panel appears once after an active state and once after an inactive
  // one, because it has to keep whichever it finds. An unreadable name counts as unlisted, so it
  // also switches an active shortcut off.
  const Step steps[] = {
      {"the listed program, upper-case file", {ForegroundProgram::Kind::Other, "CORNERSTONE.EXE"}, true, 1},
      {"the panel", {ForegroundProgram::Kind::Own, std::nullopt}, true, 1},
      {"Notepad", {ForegroundProgram::Kind::Other, "notepad.exe"}, false, 2},
      {"the panel again", {ForegroundProgram::Kind::Own, std::nullopt}, false, 2},
      {"another unlisted program", {ForegroundProgram::Kind::Other, "calc.exe"}, false, 2},
      {"an unreadable program", {ForegroundProgram::Kind::Other, std::nullopt}, false, 2},
      {"nothing in front", {ForegroundProgram::Kind::None, std::nullopt}, false, 2},
      {"the listed program again", {ForegroundProgram::Kind::Other, "Cornerstone.exe"}, true, 3},
      {"an unreadable program after it", {ForegroundProgram::Kind::Other, std::nullopt}, false, 4},
  };
  for (const Step& step : steps) {
    bring_to_front(step.program);
    EXPECT_EQ(service->status(), (HotkeyStatus{"Ctrl+Shift+E", step.active, false, list})) << step.what;
    EXPECT_EQ(status_events().size(), step.events_so_far) << step.what;
    // The loop is asked as well as the service, so a status that claims active without a
    // registered hot key fails here.
    EXPECT_EQ(loop.registered().count(kHotKeyId), step.active ? 1u : 0u) << step.what;
  }
  EXPECT_EQ(status_events().back(), status_json("Ctrl+Shift+E", false, false, list));
}

// Attempts and events are counted separately. A failed retry adds an attempt but leaves the
// published status as it was, so it adds no event.
TEST_F(ShortcutServiceTest, ConflictIsRetriedAtEveryLaterEvaluationUntilItSucceeds) {
  const std::vector<std::string> list = {"Cornerstone.exe"};
  loop.hold_by_other_program(kCtrlShift, kKeyE);
  start("Ctrl+Shift+E", list);

  bring_program("Cornerstone.exe");
  EXPECT_EQ(service->status(), (HotkeyStatus{"Ctrl+Shift+E", false, true, list}));
  EXPECT_EQ(register_attempts(), 1);

  // Leaving the listed programs does not clear the conflict, and changes nothing to report.
  bring_program("notepad.exe");
  EXPECT_EQ(service->status(), (HotkeyStatus{"Ctrl+Shift+E", false, true, list}));
  EXPECT_EQ(register_attempts(), 1);

  bring_program("Cornerstone.exe");
  EXPECT_EQ(register_attempts(), 2);
  bring_panel();  // the panel changes nothing, not even a retry
  EXPECT_EQ(register_attempts(), 2);
  // Two failed attempts so far, yet one event: the second failure found the conflict already
  // reported.
  EXPECT_EQ(status_events().size(), 1u);

  // With the combination free again, the next evaluation makes attempt 3 and succeeds. The
  // lower-case name shows that the match ignores case here too.
  loop.release_by_other_program(kCtrlShift, kKeyE);
  bring_program("cornerstone.exe");
  EXPECT_EQ(register_attempts(), 3);
  EXPECT_EQ(service->status(), (HotkeyStatus{"Ctrl+Shift+E", true, false, list}));
  EXPECT_EQ(status_events(), (std::vector<Json>{status_json("Ctrl+Shift+E", false, true, list),
                                                status_json("Ctrl+Shift+E", true, false, list)}));
}

// Every program is in scope here, so each foreground change tries again: one attempt at start, one
// for Notepad and one for calc make 3. The status stays in conflict throughout, which leaves a
// single event.
TEST_F(ShortcutServiceTest, WithAnEmptyListAConflictIsRetriedOnEachForegroundChange) {
  loop.hold_by_other_program(kCtrlShift, kKeyE);
  start("Ctrl+Shift+E", {});
  EXPECT_EQ(service->status(), (HotkeyStatus{"Ctrl+Shift+E", false, true, {}}));
  bring_program("notepad.exe");
  bring_program("calc.exe");
  EXPECT_EQ(register_attempts(), 3);
  EXPECT_EQ(status_events().size(), 1u);
}

// The second press uses K (0x4B), which nobody registered, so it reaches no one. The single
// payload is null because the event carries no data.
TEST_F(ShortcutServiceTest, HotKeyPressEmitsHotkeyOnlyForOurCombination) {
  start("Ctrl+Shift+E", {});
  EXPECT_TRUE(loop.press_hot_key(kCtrlShift, kKeyE));
  EXPECT_FALSE(loop.press_hot_key(kCtrlShift, 0x4B));
  EXPECT_EQ(events.payloads(kHotkeyEvent), std::vector<Json>{Json(nullptr)});
}

// start leaves Notepad in front, so nothing is registered and the first press finds no owner. The
// one event counted at the end belongs to the second press.
TEST_F(ShortcutServiceTest, NoHotkeyWhileOutsideTheListedPrograms) {
  start("Ctrl+Shift+E", {"Cornerstone.exe"});
  EXPECT_FALSE(loop.press_hot_key(kCtrlShift, kKeyE));
  bring_program("Cornerstone.exe");
  EXPECT_TRUE(loop.press_hot_key(kCtrlShift, kKeyE));
  EXPECT_EQ(events.payloads(kHotkeyEvent).size(), 1u);
}

// Two rules are counted over the same four events. A focus job needs a non-zero window, which
// holds for 0x200 and 0x300, giving 2. The foreground is read for both foreground changes, even
// the one with window 0, giving 2 more reads.
TEST_F(ShortcutServiceTest, ForegroundAndFocusChangesWithAWindowSendFocusJobs) {
  start("Ctrl+Shift+E", {"Cornerstone.exe"});
  const int reads_after_start = foreground_reads;
  loop.raise_win_event(platform::kEventObjectFocus, 0x200);
  loop.raise_win_event(platform::kEventObjectFocus, 0);
  bring_to_front({ForegroundProgram::Kind::Other, "notepad.exe"}, 0x300);
  bring_to_front({ForegroundProgram::Kind::None, std::nullopt}, 0);
  EXPECT_EQ(focus_jobs.load(), 2);
  // Focus changes alone never evaluate the scope.
  EXPECT_EQ(foreground_reads, reads_after_start + 2);
}

}  // namespace
}  // namespace quorvel::shortcut::testing

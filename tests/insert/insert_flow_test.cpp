// Whole inserts and target requests on the practice scene: refocusing the latest target from
// the panel, the blind paste into a remote session, the order of jobs on the worker, and
// the focus watcher's target-changed events.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "app/command_table.h"
#include "bridge/registry.h"
#include "common/clipboard_text.h"
#include "insert/worker.h"
#include "insert_scene_fixture.h"

namespace quorvel::insert::testing {
namespace {

using platform::fake::PasteRecord;

// Runs whole inserts and target requests against the scene's virtual clock and checks the pasted
// text, the clipboard, the windows brought forward and the times. Most tests first let a focus
// change settle, which records the latest target, then move the foreground, stage a delay or an
// outside change, and insert. Jobs go through one worker in order, and pending focus changes share
// its queue. Where another thread must act first, tests poll in real time before they advance or
// read the virtual clock.
class InsertFlowTest : public InsertSceneTest {
 protected:
  void SetUp() override { load(); }

  // The user was in the practice program's field, then clicked into the panel.
  void leave_field_for_panel() {
    // The first settle records the practice field as the latest target; without it an insert from
    // the panel would have nothing to return to. The second shows the panel to the watcher, which
    // must leave that target in place.
    settle_focus_change();
    desk().bring_to_front(kPanel);
    settle_focus_change();
  }
};

TEST_F(InsertFlowTest, FromThePanelTheLatestFieldIsAnsweredWithoutRefocusing) {
  leave_field_for_panel();
  const TargetInfo target = this->target();
  EXPECT_EQ(target_record(target).dump(),
            R"({"kind":"field","key":"65800:42.1234.4.5","windowKey":"65800:Cornerstone.exe",)"
            R"("hwnd":65800,"process":"Cornerstone.exe","remote":false,"fieldName":"Subjective"})");
  // Asking for the target answers from what was recorded; only an insert may move the foreground.
  EXPECT_EQ(desk().foreground(), kPanel);
  EXPECT_TRUE(desk().foreground_calls().empty());
}

TEST_F(InsertFlowTest, AButtonInsertFromThePanelBringsTheFieldBackAndPastes) {
  leave_field_for_panel();
  const auto outcome = insert("Temp 38.9", "button", kFieldKey, false);
  EXPECT_EQ(outcome, (InsertOutcome{InsertStatus::Inserted, false, false}));
  EXPECT_EQ(desk().foreground(), kPractice);
  // One request is enough: the refocus is not repeated while waiting for the window.
  ASSERT_EQ(desk().foreground_calls().size(), 1u);
  EXPECT_EQ(desk().foreground_calls()[0].window, kPractice);
  EXPECT_EQ(desk().field_text(kPractice), u"Seen today.Temp 38.9");
  // The user's own text is back once the insert has answered, so the borrowed clipboard leaves no
  // trace.
  EXPECT_EQ(desk().clipboard_text(), std::string(kUserText));
}

TEST_F(InsertFlowTest, RefocusWaitsForALateForegroundAndSettlesBeforeInspecting) {
  leave_field_for_panel();
  desk().set_foreground_policy(true, 120);
  const std::uint64_t start = clock().elapsed_ms();
  const auto outcome = insert("Temp 38.9", "button", kFieldKey, false);
  EXPECT_EQ(outcome.status, InsertStatus::Inserted);
  const auto pastes = desk().pastes();
  ASSERT_EQ(pastes.size(), 1u);
  // In front after 120 ms (seen by a 10 ms poll), then the 60 ms settle.
  EXPECT_GE(pastes[0].at_ms - start, 180u);
  // The 20 ms above the minimum leave room for the polling steps but not for a second settle of 60
  // ms.
  EXPECT_LT(pastes[0].at_ms - start, 200u);
}

TEST_F(InsertFlowTest, RefocusThatNeverHappensGivesUpAfter400MsAsStale) {
  leave_field_for_panel();
  // The window will never come forward, so the insert must stop by its own time limit.
  desk().set_foreground_policy(false, 0);
  const std::uint64_t start = clock().elapsed_ms();
  const auto outcome = insert("Temp 38.9", "button", kFieldKey, true);
  // A stale target is reported as NoField, not Changed. Copy on fail still applies, so the text is
  // on the clipboard for a paste by hand.
  EXPECT_EQ(outcome, (InsertOutcome{InsertStatus::NoField, true, false}));
  EXPECT_GE(clock().elapsed_ms() - start, 400u);
  EXPECT_LT(clock().elapsed_ms() - start, 420u);
  EXPECT_TRUE(desk().pastes().empty());
}

TEST_F(InsertFlowTest, RefocusOntoARecreatedFieldIsStale) {
  leave_field_for_panel();
  // The window is still there and can be brought forward, but the field inside it is no longer the
  // one recorded, so reaching the right window is not enough.
  desk().recreate_field(kPractice);
  EXPECT_EQ(insert("Temp 38.9", "button", kFieldKey, false).status, InsertStatus::NoField);
  EXPECT_TRUE(desk().pastes().empty());
}

TEST_F(InsertFlowTest, ClosedLatestWindowMakesGetTargetStale) {
  leave_field_for_panel();
  // With the recorded window gone, the reason is stale and not no-field, and all identifying
  // values are emptied so that the old key cannot be reused.
  desk().close_window(kPractice, kPanel);
  EXPECT_EQ(target_record(target()).dump(),
            R"({"kind":"none","reason":"stale","key":"","windowKey":"","hwnd":0,)"
            R"("process":null,"remote":false,"fieldName":null})");
}

TEST_F(InsertFlowTest, ShortcutBlindPasteIntoARemoteSessionLeavesTheTextFor120SecondsThenGivesTheUsersBack) {
  desk().bring_to_front(kRemote);
  const TargetInfo remote = target();
  EXPECT_EQ(target_record(remote).dump(),
            R"({"kind":"opaque","key":"66000:window","windowKey":"66000:mstsc.exe","hwnd":66000,)"
            R"("process":"mstsc.exe","remote":true,"fieldName":null})");

  const auto outcome = insert("Temp 38.9\nHR 120", "hotkey", "66000:window", false);
  // No field can be read inside a remote session, so the paste is reported as sent but unverified.
  EXPECT_EQ(outcome, (InsertOutcome{InsertStatus::Unverified, false, false}));
  const auto pastes = desk().pastes();
  ASSERT_EQ(pastes.size(), 1u);
  EXPECT_EQ(pastes[0].window, kRemote);
  EXPECT_GE(clock().elapsed_ms() - pastes[0].at_ms, 600u) << "the remote side fetches late";
  // The remote side may still fetch it: our text stays, the user's content is not written back.
  EXPECT_EQ(desk().clipboard_text(), std::string("Temp 38.9\r\nHR 120"));

  // The clearing timer parks on the clock; carry time past its deadline.
  for (int i = 0; i < 200 && clock().waiters() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Both formats are compared, so a restore that brought back only the plain text would fail.
  const auto user_content = std::vector<platform::ClipboardEntry>{
      {platform::kCfUnicodeText, clipboard_text::encode(u"the user's own text")},
      {fake.platform->clipboard->register_format("HTML Format"), "<b>the user's own text</b>"}};
  clock().advance(120'000);
  // The restore happens on the timer's thread after the clock has moved, hence another bounded
  // wait in real time.
  for (int i = 0; i < 400 && desk().clipboard_entries() != user_content; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Still ours after 120 s: the user's own content comes back, not an empty clipboard.
  EXPECT_EQ(desk().clipboard_entries(), user_content);
  // A mark of zero means the service no longer counts the clipboard content as its own.
  EXPECT_EQ(services->clipboard->own_mark(), 0u);
}

TEST_F(InsertFlowTest, BlindPasteTextReplacedBeforeItsClearingIsLeftAlone) {
  desk().bring_to_front(kRemote);
  ASSERT_EQ(insert("Temp 38.9", "hotkey", "66000:window", false).status, InsertStatus::Unverified);
  for (int i = 0; i < 200 && clock().waiters() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Replaced after the timer has parked but before its deadline, so the timer itself must notice
  // that the text is not ours any more.
  desk().other_program_sets_clipboard({{platform::kCfUnicodeText, clipboard_text::encode(u"newer copy")}});
  clock().advance(120'000);
  // Waits until the timer has left the clock; checking at once could pass merely because it had
  // not acted yet.
  for (int i = 0; i < 200 && clock().waiters() != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(desk().clipboard_text(), std::string("newer copy"));
}

TEST_F(InsertFlowTest, BlindPasteWhoseTextAnotherProgramReplacedReportsClipboardChanged) {
  desk().bring_to_front(kRemote);
  // 100 ms falls inside the wait of at least 600 ms that follows a blind paste. The paste has
  // already gone out, so the status stays Unverified and only the flag reports the change.
  at(100, [d = &desk()] {
    d->other_program_sets_clipboard(
        {{platform::kCfUnicodeText, clipboard_text::encode(u"copied elsewhere")}});
  });
  const auto outcome = insert("Temp 38.9", "hotkey", "66000:window", false);
  EXPECT_EQ(outcome, (InsertOutcome{InsertStatus::Unverified, false, true}));
  EXPECT_EQ(outcome_record(outcome).dump(),
            R"({"result":"unverified","copied":false,"clipboardChanged":true})");
  EXPECT_EQ(desk().clipboard_text(), std::string("copied elsewhere"));
}

TEST_F(InsertFlowTest, TwoInsertsSentBackToBackRunOneAfterTheOther) {
  // Both jobs are queued before either is awaited; the worker, not the caller, has to keep them
  // apart.
  auto first = worker().send_insert_job(InsertOrder{" first", kFieldKey, false, false});
  auto second = worker().send_insert_job(InsertOrder{" second", kFieldKey, false, false});
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->wait(), (InsertOutcome{InsertStatus::Inserted, false, false}));
  EXPECT_EQ(second->wait(), (InsertOutcome{InsertStatus::Inserted, false, false}));
  EXPECT_EQ(desk().field_text(kPractice), u"Seen today. first second");

  // The second saved the user's clipboard, not the first one's text: the first had finished.
  EXPECT_EQ(desk().clipboard_text(), std::string(kUserText));
  const auto pastes = desk().pastes();
  ASSERT_EQ(pastes.size(), 2u);
  EXPECT_EQ(pastes[0].text, u" first");
  EXPECT_EQ(pastes[1].text, u" second");
  EXPECT_GE(pastes[1].at_ms, pastes[0].at_ms + 50) << "the first one's read-back came first";
}

TEST_F(InsertFlowTest, FocusChangesSettleIntoOneTargetChangedEvent) {
  // Three changes in a row must collapse into one inspection and one event.
  worker().focus_changed();
  worker().focus_changed();
  worker().focus_changed();
  (void)target();
  // The target request above ended the settle at once, and its inspection ran before the answer,
  // so no wait is needed here.
  auto events = target_changed_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["key"], kFieldKey);
  ASSERT_TRUE(services->insert_state->latest_target());
  EXPECT_EQ(services->insert_state->latest_target()->key, kFieldKey);

  settle_focus_change();  // the same record again: no new event
  EXPECT_EQ(target_changed_events().size(), 1u);

  desk().bring_to_front(kPanel);  // the panel is never a target
  settle_focus_change();
  EXPECT_EQ(target_changed_events().size(), 1u);
  EXPECT_EQ(services->insert_state->latest_target()->key, kFieldKey);

  desk().bring_to_front(kRemote);
  settle_focus_change();
  events = target_changed_events();
  ASSERT_EQ(events.size(), 2u);
  // A remote window is identified by the window alone, so its key ends in window instead of a
  // field id.
  EXPECT_EQ(events[1]["key"], "66000:window");
  EXPECT_EQ(events[1]["remote"], true);
}

TEST_F(InsertFlowTest, FocusChangeSettlesAfter40QuietMilliseconds) {
  const std::uint64_t start = clock().elapsed_ms();
  // Scheduled before the first change so that it falls inside the settle: 20 + 40 gives 60 ms,
  // where a settle that did not restart would end at 40.
  at(20, [w = &worker()] { w->focus_changed(); });  // restarts the 40 ms
  worker().focus_changed();
  // Nothing else is sent: a job of another kind would end the settle at once.
  for (int i = 0; i < 400 && target_changed_events().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GE(clock().elapsed_ms() - start, 60u);
  // Under 70 ms also rules out a settle that restarted more than once.
  EXPECT_LT(clock().elapsed_ms() - start, 70u);
  EXPECT_EQ(target_changed_events().size(), 1u);
}

TEST_F(InsertFlowTest, AnInsertArrivingDuringTheSettleRunsRightAfterItsInspection) {
  const std::uint64_t start = clock().elapsed_ms();
  // Filled by the scheduled callback on another thread, so each access goes through the mutex.
  std::optional<ReplyWaiter<InsertOutcome>> waiter;
  std::mutex mutex;
  // The insert arrives 10 ms into the 40 ms settle.
  at(10, [&] {
    std::lock_guard lock(mutex);
    waiter = worker().send_insert_job(InsertOrder{" later", kFieldKey, false, false});
  });
  worker().focus_changed();
  for (int i = 0; i < 400; ++i) {
    {
      // The lock is dropped before each sleep, otherwise the callback could not store the waiter.
      std::lock_guard lock(mutex);
      if (waiter) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::lock_guard lock(mutex);
  ASSERT_TRUE(waiter);
  EXPECT_EQ(waiter->wait(), (InsertOutcome{InsertStatus::Inserted, false, false}));
  // The focus change is not lost when the insert cuts its settle short.
  EXPECT_EQ(target_changed_events().size(), 1u) << "the settle's inspection came first";
  const auto pastes = desk().pastes();
  ASSERT_EQ(pastes.size(), 1u);
  EXPECT_LT(pastes[0].at_ms - start, 20u) << "not 40 ms after the focus change";
}

TEST_F(InsertFlowTest, WindowTitleOnlyForTheLatestTargetsLiveWindow) {
  auto title = [&](std::int64_t hwnd) {
    // Declared before the runtime, so it is destroyed after it; the callback sets this promise by
    // reference.
    std::promise<bridge::Answer> answer;
    bridge::AsyncRuntime runtime;
    bridge::Registry registry(runtime);
    app::register_commands(registry, *services);
    registry.dispatch("window_title", {{"hwnd", hwnd}},
                      [&](bridge::Answer a) { answer.set_value(std::move(a)); });
    auto result = answer.get_future().get();
    EXPECT_TRUE(result.ok());
    // A failed call yields a string, so it cannot pass for the null that means no title.
    return result.ok() ? *result : Json("failed");
  };
  EXPECT_EQ(title(kPractice), nullptr) << "no latest target yet";
  settle_focus_change();
  EXPECT_EQ(title(kPractice), "Patient - Bella");
  // The remote window is open, but it is not the latest target, so its title is withheld.
  EXPECT_EQ(title(kRemote), nullptr);
  EXPECT_EQ(title(0), nullptr);
  // The target is still recorded here; the title is withheld because its window is gone.
  desk().close_window(kPractice, kPanel);
  EXPECT_EQ(title(kPractice), nullptr);
}

TEST_F(InsertFlowTest, AnchorFallsFromTheCaretToTheElementToTheWindow) {
  desk().bring_to_front(68000);
  // The caret, one pixel wide, in screen pixels.
  EXPECT_EQ(worker().request_anchor(std::chrono::milliseconds(2000)),
            (platform::Rect{340, 306, 341, 322}));

  desk().bring_to_front(kPractice);
  // No caret in the practice scene: the focused field's rectangle.
  EXPECT_EQ(worker().request_anchor(std::chrono::milliseconds(2000)),
            (platform::Rect{20, 120, 620, 320}));
  // A remote session keeps no element: a point at the middle of its window, 8 px down.
  desk().bring_to_front(kRemote);
  // Left equals right and top equals bottom, so the rectangle is a point: 108 is the window's top
  // at 100 plus 8.
  EXPECT_EQ(worker().request_anchor(std::chrono::milliseconds(2000)),
            (platform::Rect{600, 108, 600, 108}));
  desk().bring_to_front(kPanel);
  // Closing the front window without naming a successor leaves nothing to anchor to.
  desk().close_window(kPanel);
  EXPECT_EQ(worker().request_anchor(std::chrono::milliseconds(2000)), std::nullopt);
}

// Has no SetUp of its own because automation must be switched off through load(), before the
// worker starts.
class DegradedWorkerTest : public InsertSceneTest {};

TEST_F(DegradedWorkerTest, WithoutAnAutomationClientNothingIsInspectedOrPasted) {
  load("insert_practice.json",
       [](platform::fake::FakeDesktop& desk) { desk.set_automation_available(false); });
  worker().focus_changed();  // dropped
  EXPECT_EQ(target(), empty_target(TargetClass::NoField));
  EXPECT_EQ(insert("Temp 38.9\nHR 120", "hotkey", kFieldKey, false),
            (InsertOutcome{InsertStatus::NoField, false, false}));
  // Checked before the next insert, which does write to the clipboard.
  EXPECT_FALSE(program_changed_clipboard());
  // With no field to shape the text for, the line break stays a plain newline instead of becoming
  // a carriage return and newline.
  EXPECT_EQ(insert("Temp 38.9\nHR 120", "button", kFieldKey, true),
            (InsertOutcome{InsertStatus::NoField, true, false}));
  EXPECT_EQ(desk().clipboard_text(), std::string("Temp 38.9\nHR 120")) << "as received";
  EXPECT_EQ(worker().request_anchor(std::chrono::milliseconds(2000)), std::nullopt);
  EXPECT_TRUE(desk().pastes().empty());
  EXPECT_TRUE(target_changed_events().empty());
}

}  // namespace
}  // namespace quorvel::insert::testing

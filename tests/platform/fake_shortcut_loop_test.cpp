/*
 * Checks the fake hot-key and focus-event loop against a real second thread. LoopThread opens the
 * loop's queue, installs a focus hook and drains messages, while the test's thread registers hot
 * keys, posts wake-ups and raises events. Both sides share one FakeShortcutLoop, which must
 * outlive the LoopThread, so tests declare the loop first. The recorded vectors have no lock:
 * tests read them after a delivering call, release() or settle() has returned.
 */
#include "platform/fake/fake_shortcut_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace quorvel::platform::fake {
namespace {

constexpr std::uint32_t kCtrlShift = kModControl | kModShift;
constexpr std::uint16_t kKeyE = 0x45;
// A focus event on kChainStart makes the hook raise one on kChainNext from the loop's own
// thread, then note kChainMarker.
constexpr WindowHandle kChainStart = 0x51;
constexpr WindowHandle kChainNext = 0x52;
constexpr WindowHandle kChainMarker = 0x53;

// A minimal shortcut thread: opens its queue, keeps one focus hook, and records every
// message it takes until WM_QUIT.
class LoopThread {
 public:
  // The promise is moved into the thread, hence the mutable lambda. The id is published before the
  // hook is set, so having the id does not yet mean the thread is ready; settle() covers that gap.
  explicit LoopThread(FakeShortcutLoop& loop) : loop_(loop) {
    std::promise<std::uint32_t> id;
    auto id_future = id.get_future();
    thread_ = std::thread([this, id = std::move(id)]() mutable {
      id.set_value(loop_.open_queue());
      loop_.set_win_event_hook(kEventObjectFocus, [this](std::uint32_t, WindowHandle window) {
        focus_windows.push_back(window);
        if (window == kChainStart) {
          // Raised from inside the hook: the nested event is queued and not run here, so the
          // marker lands in the list before kChainNext.
          loop_.raise_win_event(kEventObjectFocus, kChainNext);
          focus_windows.push_back(kChainMarker);
        }
      });
      LoopMessage message;
      while (loop_.get_message(message)) messages.push_back(message);
      loop_.close_queue();
    });
    thread_id = id_future.get();
    loop_.settle();
  }
  // The quit makes get_message return false, the thread then closes its queue, and join waits for
  // that. The join also has to come before the vectors the thread writes are destroyed.
  ~LoopThread() {
    loop_.post_quit();
    thread_.join();
  }

  std::uint32_t thread_id = 0;
  // Written only by the loop's thread; read after deliveries, which wait for it.
  std::vector<LoopMessage> messages;
  std::vector<WindowHandle> focus_windows;

 private:
  FakeShortcutLoop& loop_;
  std::thread thread_;
};

TEST(FakeShortcutLoop, OtherProgramsHoldCombinationsWhateverTheRepeatFlag) {
  FakeShortcutLoop loop;
  loop.hold_by_other_program(kCtrlShift, kKeyE);
  EXPECT_FALSE(loop.register_hot_key(7, kCtrlShift | kModNoRepeat, kKeyE));
  EXPECT_TRUE(loop.register_hot_key(7, kCtrlShift | kModNoRepeat, 0x4B));

  loop.release_by_other_program(kCtrlShift, kKeyE);
  EXPECT_TRUE(loop.unregister_hot_key(7));
  EXPECT_FALSE(loop.unregister_hot_key(7));
  EXPECT_TRUE(loop.register_hot_key(7, kCtrlShift | kModNoRepeat, kKeyE));

  // Failed calls are logged too. Unregister logs the modifiers without kModNoRepeat, and an id
  // that holds nothing is logged with zeros.
  const std::vector<HotKeyCall> expected = {
      {HotKeyCall::Kind::Register, 7, kCtrlShift | kModNoRepeat, kKeyE, false},
      {HotKeyCall::Kind::Register, 7, kCtrlShift | kModNoRepeat, 0x4B, true},
      {HotKeyCall::Kind::Unregister, 7, kCtrlShift, 0x4B, true},
      {HotKeyCall::Kind::Unregister, 7, 0, 0, false},
      {HotKeyCall::Kind::Register, 7, kCtrlShift | kModNoRepeat, kKeyE, true},
  };
  EXPECT_EQ(loop.hot_key_calls(), expected);
}

TEST(FakeShortcutLoop, DeliveriesReturnOnceTheThreadHasHandledThem) {
  FakeShortcutLoop loop;
  LoopThread thread(loop);
  ASSERT_TRUE(loop.register_hot_key(3, kCtrlShift | kModNoRepeat, kKeyE));

  EXPECT_TRUE(loop.post_wake_up(thread.thread_id));
  EXPECT_FALSE(loop.post_wake_up(thread.thread_id + 1));
  EXPECT_TRUE(loop.press_hot_key(kCtrlShift, kKeyE));
  EXPECT_FALSE(loop.press_hot_key(kCtrlShift, 0x4B));
  EXPECT_EQ(loop.raise_win_event(kEventObjectFocus, 0x42), 1);
  EXPECT_EQ(loop.raise_win_event(kEventSystemForeground, 0x42), 0);  // nobody watches it

  ASSERT_EQ(thread.messages.size(), 2u);
  EXPECT_EQ(thread.messages[0].message, kWakeUpMessage);
  EXPECT_EQ(thread.messages[1].message, kWmHotKey);
  EXPECT_EQ(thread.messages[1].wparam, 3u);
  EXPECT_EQ(thread.focus_windows, std::vector<WindowHandle>{0x42});
}

TEST(FakeShortcutLoop, OwnWindowsAreSkippedAndAHeldThreadCatchesUpInOrder) {
  FakeShortcutLoop loop;
  LoopThread thread(loop);
  loop.set_own_window_test([](WindowHandle window) { return window == 0x99; });
  EXPECT_EQ(loop.raise_win_event(kEventObjectFocus, 0x99), 0);

  loop.hold();
  loop.raise_win_event(kEventObjectFocus, 0x10);
  loop.post_wake_up(thread.thread_id);
  loop.raise_win_event(kEventObjectFocus, 0x11);
  // While held, raising and posting return without waiting for the thread; release() returns once
  // it has caught up, so the lists can be read straight after.
  EXPECT_TRUE(thread.focus_windows.empty());
  loop.release();

  EXPECT_EQ(thread.focus_windows, (std::vector<WindowHandle>{0x10, 0x11}));
  ASSERT_EQ(thread.messages.size(), 1u);
  EXPECT_EQ(thread.messages[0].message, kWakeUpMessage);
}

TEST(FakeShortcutLoop, EventsRaisedOnTheLoopThreadWaitTheirTurn) {
  FakeShortcutLoop loop;
  LoopThread thread(loop);
  loop.raise_win_event(kEventObjectFocus, kChainStart);
  loop.settle();
  EXPECT_EQ(thread.focus_windows, (std::vector<WindowHandle>{kChainStart, kChainMarker, kChainNext}));
}

TEST(FakeShortcutLoop, AnEndedQueueRefusesPostsAndReleasesItsHotKeys) {
  FakeShortcutLoop loop;
  std::uint32_t id = 0;
  {
    // The inner scope ends the thread before the checks. Nobody unregisters id 1, so the empty
    // list at the end shows that ending the queue dropped it.
    LoopThread thread(loop);
    id = thread.thread_id;
    ASSERT_TRUE(loop.register_hot_key(1, kCtrlShift, kKeyE));
  }
  EXPECT_TRUE(loop.thread_ended());
  EXPECT_FALSE(loop.post_wake_up(id));
  EXPECT_TRUE(loop.registered().empty());
}

}  // namespace
}  // namespace quorvel::platform::fake

#pragma once
// The shortcut thread's loop on the in-memory desktop: a hot-key table shared with "other
// programs" (so conflicts can be staged), WinEvent hooks fed by the test or the scene
// timeline, and a record of every registration.
//
// Deterministic by construction: whatever is delivered to the loop's thread from another
// thread (a wake-up, a hot-key press, a WinEvent) returns only once that thread has handled
// it and is waiting again, so a test or a virtual-time wait sees the outcome right away.
// hold() stages a busy thread: deliveries then queue up and return at once, and release()
// lets the thread work through them.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include "platform/api/shortcut_loop.h"

namespace quorvel::platform::fake {

// One RegisterHotKey / UnregisterHotKey call, as made.
struct HotKeyCall {
  enum class Kind { Register, Unregister };
  Kind kind = Kind::Register;
  int id = 0;
  std::uint32_t modifiers = 0;  // as passed, kModNoRepeat included
  std::uint16_t key = 0;
  bool succeeded = false;
  bool operator==(const HotKeyCall&) const = default;
};

// A combination as the desktop tells them apart: MOD_ALT/CONTROL/SHIFT/WIN bits and the key.
struct HotKeyCombo {
  std::uint32_t modifiers = 0;
  std::uint16_t key = 0;
  auto operator<=>(const HotKeyCombo&) const = default;
};

class FakeShortcutLoop : public ShortcutLoop {
 public:
  FakeShortcutLoop() = default;
  ~FakeShortcutLoop() override;

  // --- staging, from the test or the scene timeline ---

  // Another program takes or gives back a combination (modifier bits beyond Alt, Ctrl,
  // Shift and Win are ignored, as the desktop does).
  void hold_by_other_program(std::uint32_t modifiers, std::uint16_t key);
  void release_by_other_program(std::uint32_t modifiers, std::uint16_t key);

  // The user presses a combination. True when it reached this program's registration (a
  // WM_HOTKEY was delivered); false when nobody here holds it.
  bool press_hot_key(std::uint32_t modifiers, std::uint16_t key);

  // A WinEvent from another program. Answers how many hooks watch it (none when the
  // window belongs to this program and is skipped, or when no hook watches `event`).
  // Raised on the loop's own thread, it waits in the queue for the next get_message, as
  // out-of-context events do.
  int raise_win_event(std::uint32_t event, WindowHandle window);
  // Runs the hooks at once on the calling thread, which must be the loop's: the event
  // arrives in the middle of whatever the thread is doing, as while a Win32 call it makes
  // pumps messages.
  int raise_win_event_reentrantly(std::uint32_t event, WindowHandle window);
  // Tells which windows belong to this program, so their events are skipped as
  // WINEVENT_SKIPOWNPROCESS does. None set: every window is another program's.
  void set_own_window_test(std::function<bool(WindowHandle)> is_own);

  // Posts WM_QUIT to the loop's thread.
  void post_quit();

  void hold();
  void release();
  // Waits until the loop's thread is idle in get_message (or gone).
  void settle();

  // --- record ---

  std::vector<HotKeyCall> hot_key_calls() const;
  // The combination registered under each id at this moment.
  std::map<int, HotKeyCombo> registered() const;
  int hook_count() const;
  // Wake-ups posted successfully.
  int wake_ups() const;
  bool thread_ended() const;

  // --- ShortcutLoop ---

  std::uint32_t open_queue() override;
  void close_queue() override;
  bool post_wake_up(std::uint32_t thread_id) override;
  bool get_message(LoopMessage& out) override;
  void dispatch(const LoopMessage& message) override;
  bool register_hot_key(int id, std::uint32_t modifiers, std::uint16_t key) override;
  bool unregister_hot_key(int id) override;
  HookHandle set_win_event_hook(std::uint32_t event, WinEventCallback callback) override;
  void unhook_win_event(HookHandle hook) override;

 private:
  struct WinEventItem {
    std::uint32_t event = 0;
    WindowHandle window = 0;
  };
  using Item = std::variant<LoopMessage, WinEventItem>;
  struct Hook {
    std::uint32_t event = 0;
    WinEventCallback callback;
  };

  // Queues `item` for the loop's thread and, from any other thread, waits until the thread
  // has handled it (see the header comment). False when there is no live queue.
  bool deliver(Item item);
  bool on_loop_thread() const;
  bool idle_locked() const;
  int run_hooks(const WinEventItem& event);
  // Hooks watching `event` for `window`; 0 when the window is this program's.
  int watching(std::uint32_t event, WindowHandle window);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  std::optional<std::thread::id> loop_thread_;
  std::uint32_t thread_id_ = 0;
  bool waiting_ = false;  // the loop's thread is blocked in get_message with nothing to do
  bool ended_ = false;
  bool held_ = false;
  int wake_ups_ = 0;

  std::map<HotKeyCombo, int> held_by_others_;  // combination -> how many programs hold it
  std::map<int, HotKeyCombo> registered_;
  std::vector<HotKeyCall> calls_;

  std::map<HookHandle, Hook> hooks_;
  HookHandle next_hook_ = 1;
  std::function<bool(WindowHandle)> is_own_window_;
};

}  // namespace quorvel::platform::fake

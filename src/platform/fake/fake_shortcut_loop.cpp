/*
 * Simulates a thread's message queue, hot-key table and WinEvent hooks, with one mutex guarding
 * the state and one condition variable signalling both ways. The loop's thread calls open_queue,
 * then get_message repeatedly, then close_queue. Other threads put items in through deliver, which
 * wakes get_message and then sleeps until the loop's thread is back there with nothing to do.
 * Callbacks run with the mutex released, because they may call back into the loop.
 */
#include "platform/fake/fake_shortcut_loop.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace quorvel::platform::fake {
namespace {

// The bits RegisterHotKey tells combinations apart by: MOD_ALT, MOD_CONTROL, MOD_SHIFT,
// MOD_WIN. MOD_NOREPEAT only changes how a held combination repeats.
constexpr std::uint32_t kComboModifierBits = kModAlt | kModControl | kModShift | kModWin;

// A delivery that is never handled (a loop thread stuck in a test) must not hang the whole
// test run; after this much real time the caller goes on and the test fails on its own.
constexpr auto kDeliveryCap = std::chrono::seconds(10);

// Ctrl+V registered with the no-repeat bit and Ctrl+V without it give the same combination, so
// they conflict with each other and a press of either form finds the registration.
HotKeyCombo combo_of(std::uint32_t modifiers, std::uint16_t key) {
  return HotKeyCombo{modifiers & kComboModifierBits, key};
}

// Windows thread ids are small distinct numbers; every fake loop's thread gets its own.
std::uint32_t next_thread_id() {
  // Atomic because loops may open their queues on different threads at once. The ids run 0x1000,
  // 0x1004, 0x1008 and so on.
  static std::atomic<std::uint32_t> next{0x1000};
  return next.fetch_add(4);
}

}  // namespace

FakeShortcutLoop::~FakeShortcutLoop() = default;

void FakeShortcutLoop::hold_by_other_program(std::uint32_t modifiers, std::uint16_t key) {
  std::lock_guard lock(mutex_);
  // A count, not a flag: after two holds, one release leaves 1 and the combination is still taken.
  // A registration this loop already has is not withdrawn.
  ++held_by_others_[combo_of(modifiers, key)];
}

void FakeShortcutLoop::release_by_other_program(std::uint32_t modifiers, std::uint16_t key) {
  std::lock_guard lock(mutex_);
  const auto found = held_by_others_.find(combo_of(modifiers, key));
  if (found == held_by_others_.end()) return;
  // The entry has to go at zero, because register_hot_key tests whether the combination is present
  // and not what its count is.
  if (--found->second == 0) held_by_others_.erase(found);
}

// The message is built under the lock but delivered after it is released, since deliver locks the
// same non-recursive mutex.
bool FakeShortcutLoop::press_hot_key(std::uint32_t modifiers, std::uint16_t key) {
  LoopMessage message;
  {
    std::lock_guard lock(mutex_);
    const HotKeyCombo combo = combo_of(modifiers, key);
    const auto mine = std::find_if(registered_.begin(), registered_.end(),
                                   [&](const auto& entry) { return entry.second == combo; });
    if (mine == registered_.end()) return false;
    message.message = kWmHotKey;
    message.wparam = static_cast<std::uint64_t>(mine->first);
    // WM_HOTKEY carries the modifiers in the low word and the key in the high word: Ctrl (0x0002)
    // with V (0x56) gives 0x00560002.
    message.lparam = (static_cast<std::int64_t>(key) << 16) | combo.modifiers;
  }
  return deliver(message);
}

// The number is counted before delivery, so during hold() it tells how many hooks watch the event,
// not how many have run. Without a live queue the answer is 0.
int FakeShortcutLoop::raise_win_event(std::uint32_t event, WindowHandle window) {
  const int hooks = watching(event, window);
  if (hooks == 0) return 0;
  return deliver(WinEventItem{event, window}) ? hooks : 0;
}

// Bypasses the queue, so hold() does not delay it and items already queued are not handled first.
int FakeShortcutLoop::raise_win_event_reentrantly(std::uint32_t event, WindowHandle window) {
  if (watching(event, window) == 0) return 0;
  return run_hooks(WinEventItem{event, window});
}

// Locks twice, once to copy the test and once to count hooks, so hooks may change in between.
// Calling a copy keeps the function alive even if set_own_window_test replaces it meanwhile.
int FakeShortcutLoop::watching(std::uint32_t event, WindowHandle window) {
  std::function<bool(WindowHandle)> is_own;
  {
    std::lock_guard lock(mutex_);
    is_own = is_own_window_;
  }
  // Asked outside the lock: the test may look at the desktop, which has locks of its own.
  if (is_own && is_own(window)) return 0;
  std::lock_guard lock(mutex_);
  int count = 0;
  for (const auto& [handle, hook] : hooks_) count += hook.event == event ? 1 : 0;
  return count;
}

void FakeShortcutLoop::set_own_window_test(std::function<bool(WindowHandle)> is_own) {
  std::lock_guard lock(mutex_);
  is_own_window_ = std::move(is_own);
}

// The quit message queues behind earlier items, and is dropped if there is no live queue.
// get_message returns false on it without marking the thread as waiting, so a caller on another
// thread normally gets control back when close_queue runs, or after the delivery cap.
void FakeShortcutLoop::post_quit() {
  LoopMessage quit;
  quit.message = kWmQuit;
  deliver(quit);
}

void FakeShortcutLoop::hold() {
  std::lock_guard lock(mutex_);
  held_ = true;
}

// held_ is part of the condition get_message sleeps on, so the thread must be notified to look
// again. settle then waits for the backlog to drain.
void FakeShortcutLoop::release() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  changed_.notify_all();
  settle();
}

void FakeShortcutLoop::settle() {
  std::unique_lock lock(mutex_);
  // The loop's own thread must not wait here: it would be waiting for itself to become idle until
  // the cap ran out.
  if (!loop_thread_ || on_loop_thread()) return;
  changed_.wait_for(lock, kDeliveryCap, [this] { return idle_locked(); });
}

std::vector<HotKeyCall> FakeShortcutLoop::hot_key_calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::map<int, HotKeyCombo> FakeShortcutLoop::registered() const {
  std::lock_guard lock(mutex_);
  return registered_;
}

int FakeShortcutLoop::hook_count() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(hooks_.size());
}

int FakeShortcutLoop::wake_ups() const {
  std::lock_guard lock(mutex_);
  return wake_ups_;
}

bool FakeShortcutLoop::thread_ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

// Must run on the loop's own thread, because the id stored here is what on_loop_thread compares
// with. Leftover items and the ended state are reset, so a loop can be opened again; hold() and
// the hooks carry over.
std::uint32_t FakeShortcutLoop::open_queue() {
  std::lock_guard lock(mutex_);
  loop_thread_ = std::this_thread::get_id();
  thread_id_ = next_thread_id();
  ended_ = false;
  waiting_ = false;
  queue_.clear();
  return thread_id_;
}

// Setting ended_ and notifying releases callers blocked in deliver or settle. From then on deliver
// refuses new items.
void FakeShortcutLoop::close_queue() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    queue_.clear();
    // Hot keys of a thread that ends are released with it.
    registered_.clear();
  }
  changed_.notify_all();
}

bool FakeShortcutLoop::post_wake_up(std::uint32_t thread_id) {
  {
    std::lock_guard lock(mutex_);
    // A thread id from an earlier open_queue no longer matches and is refused.
    if (!loop_thread_ || ended_ || thread_id != thread_id_) return false;
    ++wake_ups_;
  }
  LoopMessage wake;
  wake.message = kWakeUpMessage;
  return deliver(wake);
}

// Coming back here is what tells a deliverer that its message was handled. For a hot-key press,
// the thread wakes, clears waiting_, returns the message and lets its caller act on it. Only the
// next call finds the queue empty, sets waiting_ and notifies, and then press_hot_key returns.
bool FakeShortcutLoop::get_message(LoopMessage& out) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (ended_) return false;
    if (!held_ && !queue_.empty()) {
      Item item = std::move(queue_.front());
      queue_.pop_front();
      // WinEvents are consumed here and not returned to the caller. The lock is dropped because
      // run_hooks takes it again and the callbacks may register keys or change hooks. Afterwards
      // the loop starts over, since the queue may have been closed meanwhile.
      if (const auto* event = std::get_if<WinEventItem>(&item)) {
        const WinEventItem copy = *event;
        lock.unlock();
        run_hooks(copy);
        lock.lock();
        continue;
      }
      out = std::get<LoopMessage>(item);
      if (out.message == kWmQuit) return false;
      return true;
    }
    waiting_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return ended_ || (!held_ && !queue_.empty()); });
    waiting_ = false;
  }
}

void FakeShortcutLoop::dispatch(const LoopMessage& message) {
  // The fake desktop has no windows on this thread whose procedures need messages: the
  // badge window's timer fires through its own fake.
}

// Taken means held by another program or registered here under a different id. The same id may
// register again, and its new combination replaces the old one. Refused attempts are recorded too,
// with the modifiers as passed.
bool FakeShortcutLoop::register_hot_key(int id, std::uint32_t modifiers, std::uint16_t key) {
  std::lock_guard lock(mutex_);
  const HotKeyCombo combo = combo_of(modifiers, key);
  bool taken = held_by_others_.count(combo) > 0;
  for (const auto& [other_id, other] : registered_) {
    if (other_id != id && other == combo) taken = true;
  }
  if (!taken) registered_[id] = combo;
  calls_.push_back(HotKeyCall{HotKeyCall::Kind::Register, id, modifiers, key, !taken});
  return !taken;
}

// An unknown id is recorded as a failed call with zero modifiers and key. For a known id the
// record shows the stored combination, which lacks the no-repeat bit.
bool FakeShortcutLoop::unregister_hot_key(int id) {
  std::lock_guard lock(mutex_);
  const auto found = registered_.find(id);
  const bool had = found != registered_.end();
  HotKeyCall call{HotKeyCall::Kind::Unregister, id, 0, 0, had};
  if (had) {
    call.modifiers = found->second.modifiers;
    call.key = found->second.key;
    registered_.erase(found);
  }
  calls_.push_back(call);
  return had;
}

HookHandle FakeShortcutLoop::set_win_event_hook(std::uint32_t event, WinEventCallback callback) {
  std::lock_guard lock(mutex_);
  // Handles count up from 1 and are not reused after unhooking, so a stale handle cannot remove a
  // newer hook.
  const HookHandle handle = next_hook_++;
  hooks_[handle] = Hook{event, std::move(callback)};
  return handle;
}

void FakeShortcutLoop::unhook_win_event(HookHandle hook) {
  std::lock_guard lock(mutex_);
  hooks_.erase(hook);
}

// True means the item was queued, not that it was handled: the wait may hit the cap, or the loop
// may end first. The wait is for the whole queue to drain, not just this item.
bool FakeShortcutLoop::deliver(Item item) {
  std::unique_lock lock(mutex_);
  if (!loop_thread_ || ended_) return false;
  queue_.push_back(std::move(item));
  changed_.notify_all();
  if (held_ || on_loop_thread()) return true;
  changed_.wait_for(lock, kDeliveryCap, [this] { return idle_locked(); });
  return true;
}

// Reads loop_thread_ without locking, so the caller must hold mutex_, as deliver and settle do.
bool FakeShortcutLoop::on_loop_thread() const {
  return loop_thread_ && *loop_thread_ == std::this_thread::get_id();
}

// waiting_ alone is not enough: just after a push it is still true although the thread has yet to
// wake, so the queue must be empty as well. During hold() a waiting thread counts as idle even
// with items queued.
bool FakeShortcutLoop::idle_locked() const {
  return ended_ || (waiting_ && (queue_.empty() || held_));
}

// Call without holding mutex_. The callbacks are copied first so that they can add or remove hooks
// without a deadlock or a broken iteration. A hook removed by an earlier callback in the same
// round is still called.
int FakeShortcutLoop::run_hooks(const WinEventItem& event) {
  std::vector<WinEventCallback> callbacks;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [handle, hook] : hooks_) {
      if (hook.event == event.event) callbacks.push_back(hook.callback);
    }
  }
  for (const auto& callback : callbacks) callback(event.event, event.window);
  return static_cast<int>(callbacks.size());
}

}  // namespace quorvel::platform::fake

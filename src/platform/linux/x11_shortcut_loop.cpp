/*
 * Merges key grabs, root window property changes, badge exposures, one timer and posted messages
 * into a single stream for the shortcut thread. After start(), open_queue() has to run before
 * get_message() yields anything. Hot keys, wake-ups and badge messages are returned to the caller,
 * while foreground and focus changes go to the registered hooks from inside get_message(). The
 * caller passes badge messages to dispatch(), which runs the handlers kept in the shared
 * connection. Other threads hand messages over through the locked queue and the eventfd.
 */
#include "platform/linux/x11_shortcut_loop.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/api/desktop.h"
#include "platform/linux/x11_connection.h"
#include "platform/linux/x11_desktop.h"

namespace quorvel::platform::linux_desktop {
namespace {

// Internal message: a focus notice from the accessibility thread (wParam: the window).
constexpr std::uint32_t kFocusNotice = 0x8002;

}  // namespace

// The connection is held by shared_ptr, so the display closes when the last holder lets go, which
// may be after the loop is gone.
ShortcutConnection::~ShortcutConnection() {
  if (display) XCloseDisplay(display);
}

// kModNoRepeat has no X mask and is dropped here; register_hot_key() reads it from the same bits
// itself.
unsigned int x_modifiers_of(std::uint32_t mod_bits) {
  unsigned int mask = 0;
  if (mod_bits & kModAlt) mask |= Mod1Mask;
  if (mod_bits & kModControl) mask |= ControlMask;
  if (mod_bits & kModShift) mask |= ShiftMask;
  if (mod_bits & kModWin) mask |= Mod4Mask;
  return mask;
}

Result<std::unique_ptr<X11ShortcutLoop>> X11ShortcutLoop::start(std::shared_ptr<AtspiHub> hub) {
  auto display = open_display();
  if (!display) return fail(display.error());
  std::unique_ptr<X11ShortcutLoop> loop(new X11ShortcutLoop());
  loop->connection_ = std::make_shared<ShortcutConnection>();
  loop->connection_->display = *display;
  loop->connection_->root = DefaultRootWindow(*display);
  loop->hub_ = std::move(hub);
  loop->net_active_window_ = intern(*display, "_NET_ACTIVE_WINDOW");
  loop->net_wm_pid_ = intern(*display, "_NET_WM_PID");
  // Non-blocking, because get_message() reads it after every poll(), even when an X event or the
  // timer ended the wait.
  loop->wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (loop->wake_fd_ < 0) return fail("cannot create the shortcut thread's wake-up");
  // A held key then repeats as presses without releases, which tells a repeat from a press.
  XkbSetDetectableAutoRepeat(*display, True, nullptr);
  return loop;
}

X11ShortcutLoop::~X11ShortcutLoop() {
  if (hub_) hub_->set_focus_listener(nullptr);
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

std::uint32_t X11ShortcutLoop::open_queue() {
  Display* display = connection_->display;
  // Selected before the active window is read, so a change in between still arrives as an event
  // instead of being missed.
  XSelectInput(display, connection_->root, PropertyChangeMask);
  XFlush(display);
  last_active_ = active_window();
  {
    std::lock_guard lock(queue_mutex_);
    queue_open_ = true;
    thread_id_ = static_cast<std::uint32_t>(syscall(SYS_gettid));
  }
  // The queue must be open by now, since post() drops messages while it is closed. The listener
  // only posts; the hooks run later, in get_message().
  if (hub_) {
    hub_->set_focus_listener([this] { post({0, kFocusNotice, 0, 0}); });
  }
  return thread_id_;
}

void X11ShortcutLoop::close_queue() {
  if (hub_) hub_->set_focus_listener(nullptr);
  std::lock_guard lock(queue_mutex_);
  queue_open_ = false;
  posted_.clear();
}

void X11ShortcutLoop::post(LoopMessage message) {
  {
    std::lock_guard lock(queue_mutex_);
    if (!queue_open_) return;
    posted_.push_back(message);
  }
  // Written after the message is queued. If get_message() has just found the queue empty, the
  // non-zero counter makes its poll() return at once.
  const std::uint64_t one = 1;
  (void)!::write(wake_fd_, &one, sizeof one);
}

bool X11ShortcutLoop::post_wake_up(std::uint32_t thread_id) {
  {
    // The lock ends before post(), which takes the same non-recursive mutex.
    std::lock_guard lock(queue_mutex_);
    if (!queue_open_ || thread_id != thread_id_) return false;
  }
  post({0, kWakeUpMessage, 0, 0});
  return true;
}

Window X11ShortcutLoop::active_window() {
  const auto active = read_cardinals(connection_->display, connection_->root, net_active_window_, XA_WINDOW);
  return active && !active->empty() ? static_cast<Window>((*active)[0]) : None;
}

// A window without _NET_WM_PID counts as another program's.
bool X11ShortcutLoop::own_window(Window window) {
  const auto pid = read_cardinals(connection_->display, window, net_wm_pid_, XA_CARDINAL);
  return pid && !pid->empty() && static_cast<pid_t>((*pid)[0]) == getpid();
}

void X11ShortcutLoop::run_hooks(std::uint32_t event, WindowHandle window) {
  // Events about this program's own windows are skipped, as out-of-process hooks skip them.
  if (window != 0 && own_window(static_cast<Window>(window))) return;
  // Copied first: a callback may add or remove hooks, which would upset a running walk over
  // hooks_.
  std::vector<WinEventCallback> callbacks;
  for (const auto& [handle, hook] : hooks_) {
    if (hook.first == event) callbacks.push_back(hook.second);
  }
  for (const auto& callback : callbacks) callback(event, window);
}

bool X11ShortcutLoop::translate(XEvent& event, LoopMessage& out) {
  Display* display = connection_->display;
  if (event.type == KeyRelease) {
    // The key's release ends the press whatever modifiers are still down: people often let
    // go of Ctrl and Shift first.
    for (auto& [id, grab] : grabs_) {
      if (grab.code != event.xkey.keycode || !grab.down) continue;
      grab.down = false;
      if (hub_) hub_->note_shortcut_grab(false);
      // A held shortcut is one press, told when the key comes up: only then has the grab
      // given the field its focus back, and only then can the paste follow at once.
      if (grab.no_repeat) {
        out = {0, kWmHotKey, static_cast<std::uint64_t>(id), 0};
        return true;
      }
    }
    return false;
  }
  if (event.type == KeyPress) {
    // Caps Lock and Num Lock are masked out to match the stored modifiers: Ctrl+Shift with Num
    // Lock on is 4 + 1 + 16 = 21 and becomes 5.
    const unsigned int relevant = event.xkey.state & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
    for (auto& [id, grab] : grabs_) {
      if (grab.code != event.xkey.keycode || grab.modifiers != relevant) continue;
      grab.down = true;
      // Until the key comes up the grab holds the keyboard, and the toolkit reports the
      // field as unfocused: the hub keeps the field it had before.
      if (hub_) hub_->note_shortcut_grab(true);
      // Without no_repeat, every auto-repeated press yields a message of its own.
      if (grab.no_repeat) return false;
      out = {0, kWmHotKey, static_cast<std::uint64_t>(id), 0};
      return true;
    }
    return false;
  }
  if (event.type == PropertyNotify && event.xproperty.window == connection_->root &&
      event.xproperty.atom == net_active_window_) {
    const Window active = active_window();
    // A property rewritten with the same window is no change of foreground, so the hooks are not
    // told.
    if (active != last_active_) {
      last_active_ = active;
      run_hooks(kEventSystemForeground, static_cast<WindowHandle>(active));
    }
    return false;
  }
  if (event.type == Expose && event.xexpose.window == connection_->badge && connection_->badge != None) {
    // The count says how many Expose events still follow; waiting for the last turns a burst into
    // one paint.
    if (event.xexpose.count == 0) {
      out = {static_cast<WindowHandle>(connection_->badge), kWmPaint, 0, 0};
      return true;
    }
    return false;
  }
  (void)display;
  return false;
}

// Each pass tries posted messages, then X events, then the timer, and waits only when none has
// anything to give. False means the queue is closed.
bool X11ShortcutLoop::get_message(LoopMessage& out) {
  Display* display = connection_->display;
  for (;;) {
    {
      std::lock_guard lock(queue_mutex_);
      if (!queue_open_) return false;
      if (!posted_.empty()) {
        out = posted_.front();
        posted_.pop_front();
      } else {
        out = {};
      }
    }
    // The notice carries no window, so the active one is looked up now, on the loop's thread.
    if (out.message == kFocusNotice) {
      run_hooks(kEventObjectFocus, static_cast<WindowHandle>(active_window()));
      continue;
    }
    if (out.message != 0) return true;

    // Xlib may already have read events into its own queue, where poll() on the socket cannot see
    // them, so they are drained before waiting.
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (translate(event, out)) return true;
    }
    if (connection_->timer_due && std::chrono::steady_clock::now() >= *connection_->timer_due) {
      // Counted from now, not from the missed due time: with a 100 ms period, a tick due at 100
      // but seen at 350 gives one message and the next at 450.
      connection_->timer_due = std::chrono::steady_clock::now() + connection_->timer_period;
      out = {static_cast<WindowHandle>(connection_->badge), kWmTimer, 1, 0};
      return true;
    }
    int timeout_ms = -1;
    if (connection_->timer_due) {
      // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning with a zero timeout. An
      // overdue timer is clamped to 0, because a negative timeout would wait without limit.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*connection_->timer_due -
                                                                     std::chrono::steady_clock::now());
      timeout_ms = static_cast<int>(std::max<long long>(0, left.count()));
    }
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    (void)poll(fds, 2, timeout_ms);
    // Reading resets the counter; left non-zero, it would end every later poll() at once. Several
    // posts may share one wake-up, as the queue is checked again before the next wait.
    std::uint64_t count = 0;
    (void)!::read(wake_fd_, &count, sizeof count);
  }
}

void X11ShortcutLoop::dispatch(const LoopMessage& message) {
  // The badge is 0 while there is none, so window 0 is turned away before the comparison.
  if (message.window == 0 || static_cast<Window>(message.window) != connection_->badge) return;
  if (message.message == kWmPaint && connection_->paint_badge) connection_->paint_badge();
  if (message.message == kWmTimer && connection_->timer_handler) connection_->timer_handler();
}

bool X11ShortcutLoop::register_hot_key(int id, std::uint32_t modifiers, std::uint16_t key) {
  if (grabs_.count(id)) return false;
  Display* display = connection_->display;
  const std::vector<unsigned long> keysyms = keysyms_of_virtual_key(key);
  if (keysyms.empty()) return false;
  // Only the first keysym is grabbed, even when the key code stands for several.
  const KeyCode code = XKeysymToKeycode(display, keysyms.front());
  if (code == 0) return false;
  const unsigned int mask = x_modifiers_of(modifiers);
  // The grab must not depend on Caps Lock or Num Lock (Mod2 on common keymaps).
  const unsigned int variants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
  // XGrabKey returns no verdict: a combination that is already taken comes back later as an X
  // error, which the trap picks up.
  ErrorTrap trap(display);
  for (unsigned int extra : variants) {
    XGrabKey(display, code, mask | extra, connection_->root, False, GrabModeAsync, GrabModeAsync);
  }
  if (trap.failed()) {
    // Another program holds the combination: take back the variants that did succeed.
    for (unsigned int extra : variants) XUngrabKey(display, code, mask | extra, connection_->root);
    XSync(display, False);
    return false;
  }
  // The mask is stored without the lock variants, the form translate() compares with.
  grabs_[id] = Grab{code, mask, (modifiers & kModNoRepeat) != 0, false};
  return true;
}

bool X11ShortcutLoop::unregister_hot_key(int id) {
  const auto found = grabs_.find(id);
  if (found == grabs_.end()) return false;
  // Its release would no longer be matched: the hub must not wait for it.
  if (found->second.down && hub_) hub_->note_shortcut_grab(false);
  Display* display = connection_->display;
  ErrorTrap trap(display);
  // The same four variants that register_hot_key() grabbed; one left out would keep the
  // combination taken.
  for (unsigned int extra : {0u, static_cast<unsigned int>(LockMask), static_cast<unsigned int>(Mod2Mask),
                             static_cast<unsigned int>(LockMask | Mod2Mask)}) {
    XUngrabKey(display, found->second.code, found->second.modifiers | extra, connection_->root);
  }
  grabs_.erase(found);
  return true;
}

// Handles start at 1, so 0 can mean failure. Focus hooks need the hub, the source of focus
// notices. Nothing is requested from X here: run_hooks() picks the callbacks by event.
HookHandle X11ShortcutLoop::set_win_event_hook(std::uint32_t event, WinEventCallback callback) {
  if (event != kEventSystemForeground && event != kEventObjectFocus) return 0;
  if (event == kEventObjectFocus && !hub_) return 0;
  const HookHandle handle = next_hook_++;
  hooks_[handle] = {event, std::move(callback)};
  return handle;
}

void X11ShortcutLoop::unhook_win_event(HookHandle hook) { hooks_.erase(hook); }

}  // namespace quorvel::platform::linux_desktop

#pragma once
// The shortcut thread's runtime: a thread message queue with a posted wake-up, the one
// global hot key, and foreground and focus notifications. The badge window (with its own
// display timer, platform/api/badge_window.h) is used on the same thread.
// Modelled on the Win32 calls the thread makes (PeekMessageW / GetMessageW /
// DispatchMessageW, PostThreadMessageW, RegisterHotKey / UnregisterHotKey with a null
// window, SetWinEventHook out of context, SetTimer), so the Windows side maps one to one.
//
// Thread affinity: everything except post_wake_up() is called on the one thread that
// called open_queue(); hot keys, hooks and the timer belong to that thread, and callbacks
// run on it, inside get_message().

#include <cstdint>
#include <functional>

#include "platform/api/geometry.h"
#include "platform/api/keys.h"

namespace quorvel::platform {

// Message numbers the shortcut thread sees.
inline constexpr std::uint32_t kWmQuit = 0x0012;
inline constexpr std::uint32_t kWmHotKey = 0x0312;
// WM_APP + 1: posted with wParam and lParam 0 when commands are waiting.
inline constexpr std::uint32_t kWakeUpMessage = 0x8001;

// WinEvent codes the thread watches.
inline constexpr std::uint32_t kEventSystemForeground = 0x0003;
inline constexpr std::uint32_t kEventObjectFocus = 0x8005;

// One message taken from the thread's queue. `window` is 0 for thread messages.
struct LoopMessage {
  WindowHandle window = 0;
  std::uint32_t message = 0;
  std::uint64_t wparam = 0;
  std::int64_t lparam = 0;
};

// Called with the event code and the window the event is about (0 when there is none).
using WinEventCallback = std::function<void(std::uint32_t event, WindowHandle window)>;
using HookHandle = std::uint64_t;  // 0: no hook

class ShortcutLoop {
 public:
  virtual ~ShortcutLoop() = default;

  // Gives the calling thread its message queue (PeekMessageW with PM_NOREMOVE) and
  // answers its thread identifier (GetCurrentThreadId). Call once, first, on the thread.
  virtual std::uint32_t open_queue() = 0;

  // Called last on the thread, after its hooks are gone: the queue ends with the thread,
  // so later posts fail.
  virtual void close_queue() = 0;

  // Any thread: PostThreadMessageW(thread_id, kWakeUpMessage, 0, 0). False when the
  // message could not be posted (no such thread, queue gone).
  virtual bool post_wake_up(std::uint32_t thread_id) = 0;

  // Waits for the next message (GetMessageW with no window filter and no range). Hook
  // callbacks run inside this call while it waits. False once the queue has ended
  // (WM_QUIT or a failure); `out` then holds nothing useful.
  virtual bool get_message(LoopMessage& out) = 0;

  // TranslateMessage + DispatchMessageW: hands a window message to its window (the badge
  // window's paint and timer messages).
  virtual void dispatch(const LoopMessage& message) = 0;

  // RegisterHotKey(null window, id, modifiers, key): `modifiers` are the MOD_* bits as
  // passed (the caller adds kModNoRepeat). False when the combination is taken, which
  // normally means another program holds it.
  virtual bool register_hot_key(int id, std::uint32_t modifiers, std::uint16_t key) = 0;
  // UnregisterHotKey(null window, id). False when nothing was registered under `id`.
  virtual bool unregister_hot_key(int id) = 0;

  // SetWinEventHook for exactly one event code, out of context, skipping this process's
  // own events (WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS). Answers 0 on failure.
  virtual HookHandle set_win_event_hook(std::uint32_t event, WinEventCallback callback) = 0;
  virtual void unhook_win_event(HookHandle hook) = 0;
};

}  // namespace quorvel::platform

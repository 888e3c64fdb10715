/*
 * Gives one thread a message queue through which hot keys, window events and wake-ups all arrive.
 * open_queue() comes first and returns the thread id that post_wake_up() needs; the thread then
 * alternates get_message() and dispatch(). Window event callbacks run while get_message() waits,
 * not through dispatch(), and are found in a map private to the thread.
 */
#include "platform/windows/win_shortcut_loop.h"

#include <windows.h>

#include <map>

#include "platform/windows/win_desktop.h"

namespace quorvel::platform::windows {
namespace {

// The hooks of this thread: out-of-context WinEvent callbacks run on the thread that set
// them, inside its message wait, so the map needs no lock.
thread_local std::map<HWINEVENTHOOK, WinEventCallback> hooks;

void CALLBACK on_win_event(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object, LONG child, DWORD thread,
                           DWORD time) {
  const auto found = hooks.find(hook);
  // An event whose hook has left the map is dropped.
  if (found != hooks.end() && found->second) found->second(event, from_hwnd(window));
}

}  // namespace

// Windows creates a thread's queue on first use. The peek forces that now, because posting to a
// thread without a queue fails.
std::uint32_t WindowsShortcutLoop::open_queue() {
  MSG message;
  ::PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  return ::GetCurrentThreadId();
}

void WindowsShortcutLoop::close_queue() { hooks.clear(); }

bool WindowsShortcutLoop::post_wake_up(std::uint32_t thread_id) {
  return ::PostThreadMessageW(thread_id, kWakeUpMessage, 0, 0) != FALSE;
}

bool WindowsShortcutLoop::get_message(LoopMessage& out) {
  MSG message{};
  const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
  // GetMessageW returns 0 for WM_QUIT and -1 for an error; both end the loop.
  if (got <= 0) return false;
  out.window = from_hwnd(message.hwnd);
  out.message = message.message;
  out.wparam = message.wParam;
  out.lparam = message.lParam;
  return true;
}

void WindowsShortcutLoop::dispatch(const LoopMessage& message) {
  MSG msg{};
  msg.hwnd = to_hwnd(message.window);
  msg.message = message.message;
  msg.wParam = static_cast<WPARAM>(message.wparam);
  msg.lParam = static_cast<LPARAM>(message.lparam);
  ::TranslateMessage(&msg);
  ::DispatchMessageW(&msg);
}

bool WindowsShortcutLoop::register_hot_key(int id, std::uint32_t modifiers, std::uint16_t key) {
  return ::RegisterHotKey(nullptr, id, modifiers, key) != FALSE;
}

bool WindowsShortcutLoop::unregister_hot_key(int id) { return ::UnregisterHotKey(nullptr, id) != FALSE; }

HookHandle WindowsShortcutLoop::set_win_event_hook(std::uint32_t event, WinEventCallback callback) {
  const HWINEVENTHOOK hook = ::SetWinEventHook(event, event, nullptr, on_win_event, 0, 0,
                                               WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
  if (hook == nullptr) return 0;
  // Storing the callback after hooking loses no event, since delivery waits until this thread next
  // handles messages.
  hooks[hook] = std::move(callback);
  return static_cast<HookHandle>(reinterpret_cast<std::uintptr_t>(hook));
}

void WindowsShortcutLoop::unhook_win_event(HookHandle hook) {
  const auto handle = reinterpret_cast<HWINEVENTHOOK>(static_cast<std::uintptr_t>(hook));
  ::UnhookWinEvent(handle);
  hooks.erase(handle);
}

}  // namespace quorvel::platform::windows

#pragma once
// The shortcut thread's runtime on Win32: the thread's own message queue, RegisterHotKey
// with a null window, SetWinEventHook out of context. Thread affinity as in
// shortcut_loop.h: all but post_wake_up() on the thread that opened the queue.

#include "platform/api/shortcut_loop.h"

namespace quorvel::platform::windows {

class WindowsShortcutLoop final : public ShortcutLoop {
 public:
  std::uint32_t open_queue() override;
  void close_queue() override;
  bool post_wake_up(std::uint32_t thread_id) override;
  bool get_message(LoopMessage& out) override;
  void dispatch(const LoopMessage& message) override;
  // False when the combination is taken: ERROR_HOTKEY_ALREADY_REGISTERED (1409), which
  // normally means another program holds it.
  bool register_hot_key(int id, std::uint32_t modifiers, std::uint16_t key) override;
  bool unregister_hot_key(int id) override;
  HookHandle set_win_event_hook(std::uint32_t event, WinEventCallback callback) override;
  void unhook_win_event(HookHandle hook) override;
};

}  // namespace quorvel::platform::windows

#pragma once
// The Win32 desktop: windows, processes and their integrity levels, key state, Ctrl+V
// through SendInput and the classic edit messages through SendMessageTimeoutW. Every
// method is the one call desktop.h names; callable from any thread.

#include <windows.h>

#include "platform/api/desktop.h"

namespace quorvel::platform::windows {

class WindowsDesktop final : public Desktop {
 public:
  WindowHandle foreground_window() override;
  WindowHandle root_ancestor(WindowHandle window) override;
  WindowThreadProcess window_thread_process(WindowHandle window) override;
  ProcessId current_process_id() override;
  bool is_window(WindowHandle window) override;
  std::optional<std::string> class_name(WindowHandle window) override;
  std::string window_title(WindowHandle window) override;
  std::uint64_t window_style(WindowHandle window) override;
  bool set_foreground_window(WindowHandle window) override;
  std::optional<Rect> window_rect(WindowHandle window) override;
  std::optional<Point> client_to_screen(WindowHandle window, Point client) override;
  std::optional<ThreadCaret> gui_thread_caret(ThreadId thread) override;
  std::optional<std::string> process_image_path(ProcessId process) override;
  IntegrityQuery process_integrity(ProcessId process) override;
  IntegrityQuery own_integrity() override;
  bool is_key_down(std::uint16_t virtual_key) override;
  std::uint32_t send_ctrl_v() override;
  MessageReply<std::uint32_t> send_get_text_length(WindowHandle window, std::uint32_t timeout_ms) override;
  MessageReply<std::u16string> send_get_text(WindowHandle window, std::uint32_t buffer_units,
                                             std::uint32_t timeout_ms) override;
  MessageReply<std::uint64_t> send_get_selection(WindowHandle window, std::uint32_t timeout_ms) override;
};

// The HWND of a window handle and back (handles are 64-bit on both sides).
HWND to_hwnd(WindowHandle window);
WindowHandle from_hwnd(HWND window);

}  // namespace quorvel::platform::windows

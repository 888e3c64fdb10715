#pragma once
// The Desktop interface on X11 with an EWMH window manager: the active window from
// _NET_ACTIVE_WINDOW, processes from _NET_WM_PID and /proc, keys from XQueryKeymap, Ctrl+V
// through XTest, the caret from the focused accessible. Linux has no GUI threads: a
// window's "thread" is its process. A process of another user, or one whose /proc entry
// cannot be read, answers "not opened", which the engine treats as elevated.
//
// Thread-safe: one connection behind one lock; the lock is never held across a call to
// the accessibility bus.

#include <memory>
#include <mutex>

#include "platform/api/desktop.h"
#include "platform/linux/atspi_hub.h"

// Xlib stays out of headers: its macros (Status, None, Bool) clash with other names.
struct _XDisplay;

namespace quorvel::platform::linux_desktop {

class X11Desktop final : public Desktop {
 public:
  // Takes ownership of `display`. `hub` answers the caret; it may be null.
  X11Desktop(_XDisplay* display, std::shared_ptr<AtspiHub> hub);
  ~X11Desktop() override;

  WindowHandle foreground_window() override;
  WindowHandle root_ancestor(WindowHandle window) override;
  WindowThreadProcess window_thread_process(WindowHandle window) override;
  ProcessId current_process_id() override;
  bool is_window(WindowHandle window) override;
  std::optional<std::string> class_name(WindowHandle window) override;
  std::string window_title(WindowHandle window) override;
  std::uint64_t window_style(WindowHandle window) override { return 0; }
  bool set_foreground_window(WindowHandle window) override;
  std::optional<Rect> window_rect(WindowHandle window) override;
  std::optional<Point> client_to_screen(WindowHandle window, Point client) override;
  std::optional<ThreadCaret> gui_thread_caret(ThreadId thread) override;

  std::optional<std::string> process_image_path(ProcessId process) override;
  IntegrityQuery process_integrity(ProcessId process) override;
  IntegrityQuery own_integrity() override;

  bool is_key_down(std::uint16_t virtual_key) override;
  std::uint32_t send_ctrl_v() override;

  // X11 programs have no classic edit controls to message.
  MessageReply<std::uint32_t> send_get_text_length(WindowHandle, std::uint32_t) override { return {}; }
  MessageReply<std::u16string> send_get_text(WindowHandle, std::uint32_t, std::uint32_t) override { return {}; }
  MessageReply<std::uint64_t> send_get_selection(WindowHandle, std::uint32_t) override { return {}; }

 private:
  WindowHandle root_ancestor_locked(unsigned long window);
  ProcessId pid_locked(unsigned long window);

  std::mutex mutex_;
  _XDisplay* display_;
  std::shared_ptr<AtspiHub> hub_;
  unsigned long root_;
  unsigned long net_active_window_, net_wm_pid_, net_wm_name_, wm_state_, net_frame_extents_, utf8_string_;
};

// The X keysyms a virtual-key code stands for (both sides for modifiers); empty when the
// code has no X key.
std::vector<unsigned long> keysyms_of_virtual_key(std::uint16_t virtual_key);

}  // namespace quorvel::platform::linux_desktop

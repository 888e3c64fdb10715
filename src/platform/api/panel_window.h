#pragma once
// The panel window as placement and activation see it: its extended style, the shell's
// side bar (application desktop toolbar), moving and showing it, its child windows and the
// window messages that placement handles through a subclass. Every call is made on the UI
// thread, the thread that owns the panel window, except post_to_ui_thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "common/result.h"
#include "platform/api/geometry.h"
#include "platform/api/monitors.h"

namespace quorvel::platform {

// Extended window style bits, Windows-shaped.
inline constexpr std::uint32_t kExStyleNoActivate = 0x08000000;  // WS_EX_NOACTIVATE
inline constexpr std::uint32_t kExStyleAppWindow = 0x00040000;   // WS_EX_APPWINDOW

// The edge a side bar docks to (ABE_LEFT, ABE_RIGHT).
enum class SideBarEdge : std::uint32_t { Left = 0, Right = 2 };

// ABN_POSCHANGED: the shell asks side bars to set their position again.
inline constexpr std::uint64_t kSideBarPositionChanged = 1;

enum class MouseActivateAnswer {
  Default,     // default processing: the click may activate the window
  NoActivate,  // MA_NOACTIVATE: the click goes through without activating it
};

// The messages placement handles for the panel window and its child windows. `window` is
// the window that received the message.
class PanelMessageHandler {
 public:
  virtual ~PanelMessageHandler() = default;
  // WM_ACTIVATE; called before default processing. `inactive`: the low word is WA_INACTIVE.
  virtual void on_activate(WindowHandle window, bool inactive) = 0;
  // WM_MOUSEACTIVATE.
  virtual MouseActivateAnswer on_mouse_activate(WindowHandle window) = 0;
  // WM_DISPLAYCHANGE and WM_DPICHANGED; called after default processing.
  virtual void on_display_change(WindowHandle window) = 0;
  virtual void on_dpi_change(WindowHandle window) = 0;
  // The side bar's callback message with wParam `code`. True: handled, the message answers
  // 0; false: default processing.
  virtual bool on_side_bar_notification(WindowHandle window, std::uint64_t code) = 0;
};

class PanelWindow {
 public:
  virtual ~PanelWindow() = default;

  // The panel window's handle; nullopt when the window is missing.
  virtual std::optional<WindowHandle> handle() = 0;

  virtual std::uint32_t extended_style(WindowHandle window) = 0;
  // Failures are ignored.
  virtual void set_extended_style(WindowHandle window, std::uint32_t style) = 0;

  // ABM_NEW with the panel window and the callback message; true when the shell accepted it.
  virtual bool side_bar_register(std::uint32_t callback_message) = 0;
  // ABM_QUERYPOS: the shell's answer to the proposed rectangle, moved away from the taskbar
  // and other side bars.
  virtual Rect side_bar_query_position(SideBarEdge edge, const Rect& proposed) = 0;
  // ABM_SETPOS: reserves the rectangle, so the work area of the monitor leaves it out.
  virtual void side_bar_set_position(SideBarEdge edge, const Rect& rect) = 0;
  // ABM_REMOVE: gives the reserved space back. Failures are ignored.
  virtual void side_bar_remove(std::uint32_t callback_message) = 0;

  // The monitor nearest the panel window (MONITOR_DEFAULTTONEAREST).
  virtual MonitorInfo monitor() = 0;
  // GetDpiForWindow on the panel; kDefaultDpi when the desktop cannot tell.
  virtual std::uint32_t dpi() = 0;
  virtual Rect window_rect() = 0;

  // MoveWindow, repainting. Failures are ignored.
  virtual void move(const Rect& rect) = 0;
  // SetWindowPos to HWND_TOPMOST without activation; with a rectangle it also moves and
  // sizes the window, without one position and size stay. Failures are ignored.
  virtual void set_topmost(std::optional<Rect> rect) = 0;

  // The shell's show (without giving the focus), un-minimise and hide.
  virtual Status show() = 0;
  virtual Status unminimize() = 0;
  virtual void hide() = 0;
  virtual void set_foreground() = 0;

  // Every descendant window of the panel that belongs to the panel window's thread.
  virtual std::vector<WindowHandle> child_windows_of_own_thread() = 0;
  // Installs the subclass (one fixed identifier) on the window; installing it again on the
  // same window replaces the handler. The handler must outlive the window.
  virtual void install_subclass(WindowHandle window, PanelMessageHandler& handler) = 0;

  // Runs the task on the UI thread after the current message (the host's run-on-main-thread
  // facility); it fails with the host's text when the UI thread cannot be reached.
  virtual Status post_to_ui_thread(std::function<void()> task) = 0;
};

}  // namespace quorvel::platform

/*
 * Carries out placement's calls on the panel window through Win32 and the shell, and brings window
 * messages back to it. Calls go straight to window_, or to the window named by a handle. In the
 * other direction install_subclass puts subclass_proc in front of a window's own procedure, and
 * that turns the messages placement cares about into PanelMessageHandler calls. side_bar_register
 * and subclass_proc share side_bar_message_, the number by which the shell's notifications are
 * recognised.
 */
#include "platform/windows/host/win_panel_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <memory>
#include <utility>

namespace quorvel::platform::windows {
namespace {

// The one identifier of placement's subclass on every window it watches.
constexpr UINT_PTR kSubclassId = 0x71766c70;

HWND hwnd_of(WindowHandle handle) { return reinterpret_cast<HWND>(static_cast<std::intptr_t>(handle)); }
WindowHandle handle_of(HWND window) { return static_cast<WindowHandle>(reinterpret_cast<std::intptr_t>(window)); }
RECT raw(const Rect& rect) { return RECT{rect.left, rect.top, rect.right, rect.bottom}; }
Rect ours(const RECT& rect) { return Rect{rect.left, rect.top, rect.right, rect.bottom}; }

// The shell checks cbSize and knows a side bar by its hWnd, so each request must name the same
// window as the registration did.
APPBARDATA side_bar_data(HWND window) {
  APPBARDATA data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  return data;
}

struct ChildSearch {
  DWORD thread;
  std::vector<WindowHandle> found;
};

BOOL CALLBACK collect_child(HWND child, LPARAM context) {
  auto* search = reinterpret_cast<ChildSearch*>(context);
  // EnumChildWindows also visits children of children, among them windows of other threads or
  // processes. Those are left out, since SetWindowSubclass does not work across threads.
  if (::GetWindowThreadProcessId(child, nullptr) == search->thread) search->found.push_back(handle_of(child));
  return TRUE;
}

}  // namespace

WinPanelWindow::WinPanelWindow(HWND window, Monitors& monitors, Post post)
    : window_(window), monitors_(monitors), post_(std::move(post)) {}

// The subclass data lives in this object, so a window left subclassed would call into freed
// memory. Windows already destroyed are skipped; they dropped the subclass at WM_NCDESTROY.
WinPanelWindow::~WinPanelWindow() {
  for (auto& [window, subclass] : subclasses_) {
    if (::IsWindow(window)) ::RemoveWindowSubclass(window, subclass_proc, kSubclassId);
  }
}

std::optional<WindowHandle> WinPanelWindow::handle() {
  if (!::IsWindow(window_)) return std::nullopt;
  return handle_of(window_);
}

std::uint32_t WinPanelWindow::extended_style(WindowHandle window) {
  return static_cast<std::uint32_t>(::GetWindowLongPtrW(hwnd_of(window), GWL_EXSTYLE));
}

void WinPanelWindow::set_extended_style(WindowHandle window, std::uint32_t style) {
  ::SetWindowLongPtrW(hwnd_of(window), GWL_EXSTYLE, static_cast<LONG_PTR>(style));
  // A changed frame style takes effect only after this.
  ::SetWindowPos(hwnd_of(window), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

bool WinPanelWindow::side_bar_register(std::uint32_t callback_message) {
  APPBARDATA data = side_bar_data(window_);
  data.uCallbackMessage = callback_message;
  // Stored before the shell is called, so subclass_proc knows the message from the first
  // notification on.
  side_bar_message_ = callback_message;
  return ::SHAppBarMessage(ABM_NEW, &data) != 0;
}

Rect WinPanelWindow::side_bar_query_position(SideBarEdge edge, const Rect& proposed) {
  APPBARDATA data = side_bar_data(window_);
  // The value goes to the shell as it is, so SideBarEdge must keep the numbers of the ABE_
  // constants.
  data.uEdge = static_cast<UINT>(edge);
  data.rc = raw(proposed);
  ::SHAppBarMessage(ABM_QUERYPOS, &data);
  // The shell has cut the proposal back to clear the taskbar and other bars. Nothing is reserved
  // until side_bar_set_position.
  return ours(data.rc);
}

// Reserves the space only; the window itself is moved by move.
void WinPanelWindow::side_bar_set_position(SideBarEdge edge, const Rect& rect) {
  APPBARDATA data = side_bar_data(window_);
  data.uEdge = static_cast<UINT>(edge);
  data.rc = raw(rect);
  ::SHAppBarMessage(ABM_SETPOS, &data);
}

void WinPanelWindow::side_bar_remove(std::uint32_t callback_message) {
  APPBARDATA data = side_bar_data(window_);
  data.uCallbackMessage = callback_message;
  ::SHAppBarMessage(ABM_REMOVE, &data);
}

MonitorInfo WinPanelWindow::monitor() { return monitors_.nearest_to_rect(window_rect()); }

std::uint32_t WinPanelWindow::dpi() {
  const UINT dpi = ::GetDpiForWindow(window_);
  // GetDpiForWindow gives 0 for an invalid window, which would spoil any scaling done with it.
  return dpi ? dpi : kDefaultDpi;
}

Rect WinPanelWindow::window_rect() {
  RECT rect{};
  ::GetWindowRect(window_, &rect);
  return ours(rect);
}

void WinPanelWindow::move(const Rect& rect) {
  ::MoveWindow(window_, rect.left, rect.top, rect.width(), rect.height(), TRUE);
}

void WinPanelWindow::set_topmost(std::optional<Rect> rect) {
  UINT flags = SWP_NOACTIVATE;
  // Without a rectangle only the stacking order changes: these flags make Windows ignore the zeros
  // passed below.
  if (!rect) flags |= SWP_NOMOVE | SWP_NOSIZE;
  const Rect at = rect.value_or(Rect{});
  ::SetWindowPos(window_, HWND_TOPMOST, at.left, at.top, at.width(), at.height(), flags);
}

Status WinPanelWindow::show() {
  ::ShowWindow(window_, SW_SHOWNOACTIVATE);
  // ShowWindow returns whether the window was visible before, not whether the call worked, so
  // there is no failure to report.
  return Status::success();
}

Status WinPanelWindow::unminimize() {
  // The test keeps a hidden window that is not minimized from being shown by this call.
  if (::IsIconic(window_)) ::ShowWindow(window_, SW_SHOWNOACTIVATE);
  return Status::success();
}

void WinPanelWindow::hide() { ::ShowWindow(window_, SW_HIDE); }

void WinPanelWindow::set_foreground() { ::SetForegroundWindow(window_); }

std::vector<WindowHandle> WinPanelWindow::child_windows_of_own_thread() {
  ChildSearch search{::GetWindowThreadProcessId(window_, nullptr), {}};
  ::EnumChildWindows(window_, collect_child, reinterpret_cast<LPARAM>(&search));
  return std::move(search.found);
}

// Calling this again for a known window reuses its entry and only swaps the handler, as the same
// procedure and identifier replace the data and add no second subclass. The handler must outlive
// the subclass.
void WinPanelWindow::install_subclass(WindowHandle window, PanelMessageHandler& handler) {
  HWND target = hwnd_of(window);
  Subclass* subclass = nullptr;
  for (auto& [known, entry] : subclasses_) {
    if (known == target) subclass = entry.get();
  }
  if (!subclass) {
    // Windows keeps the raw pointer to the entry; the unique_ptr holds its address steady when the
    // vector grows.
    subclasses_.emplace_back(target, std::make_unique<Subclass>());
    subclass = subclasses_.back().second.get();
  }
  subclass->handler = &handler;
  subclass->owner = this;
  ::SetWindowSubclass(target, subclass_proc, kSubclassId, reinterpret_cast<DWORD_PTR>(subclass));
}

Status WinPanelWindow::post_to_ui_thread(std::function<void()> task) { return post_(std::move(task)); }

LRESULT CALLBACK WinPanelWindow::subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                               DWORD_PTR data) {
  auto* subclass = reinterpret_cast<Subclass*>(data);
  PanelMessageHandler& handler = *subclass->handler;
  const WindowHandle handle = handle_of(window);
  switch (message) {
    case WM_ACTIVATE:
      // The high word tells whether the window is minimized, so only the low word counts:
      // 0x00010000 is a deactivation although wparam is not 0.
      handler.on_activate(handle, LOWORD(wparam) == WA_INACTIVE);
      break;
    case WM_MOUSEACTIVATE:
      if (handler.on_mouse_activate(handle) == MouseActivateAnswer::NoActivate) return MA_NOACTIVATE;
      break;
    case WM_DISPLAYCHANGE: {
      // The window's own procedure goes first, so the handler sees the state it leaves and has the
      // last word. The DPI case below does the same.
      const LRESULT result = ::DefSubclassProc(window, message, wparam, lparam);
      handler.on_display_change(handle);
      return result;
    }
    case WM_DPICHANGED: {
      const LRESULT result = ::DefSubclassProc(window, message, wparam, lparam);
      handler.on_dpi_change(handle);
      return result;
    }
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(window, subclass_proc, kSubclassId);
      // The message still goes on to DefSubclassProc. The entry stays in subclasses_, where the
      // destructor passes over the dead window.
      break;
    default:
      // 0 means no side bar was registered; without that test WM_NULL, which is also 0, would
      // match. A notification the handler declines goes on to the window.
      if (subclass->owner->side_bar_message_ != 0 && message == subclass->owner->side_bar_message_ &&
          handler.on_side_bar_notification(handle, static_cast<std::uint64_t>(wparam))) {
        return 0;
      }
      break;
  }
  return ::DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace quorvel::platform::windows

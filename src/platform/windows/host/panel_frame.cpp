/*
 * Registers the panel's window class, creates its window and turns window messages into the
 * callbacks its owner sets. create passes the frame's address as the creation parameter;
 * window_proc stores it in the window's user data at WM_NCCREATE and calls handle once window_ is
 * set. Messages sent during creation therefore get the default treatment. A message whose callback
 * is unset has no further effect, so set_events should follow create before the owner relies on
 * any of them.
 */
#include "platform/windows/host/panel_frame.h"

#include <memory>

#include "platform/windows/host/app_identity.h"
#include "platform/windows/win_error.h"

namespace quorvel::platform::windows {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 720;
constexpr int kMinWidth = 320;
constexpr int kMinHeight = 420;
// The program's icon in the executable's resources (quorvel.rc).
constexpr wchar_t kIconResource[] = L"QUORVEL_ICON";

// Turns a length at 96 dpi into one at the given dpi, rounded to the nearest pixel: at 144 dpi the
// width 400 becomes 600 and the height 720 becomes 1080.
int scaled(int pixels, UINT dpi) { return ::MulDiv(pixels, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI); }

bool register_class(WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  window_class.hIcon = ::LoadIconW(::GetModuleHandleW(nullptr), kIconResource);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = kPanelWindowClass;
  // A second create in the same process finds the class registered already, which counts as
  // success.
  return ::RegisterClassExW(&window_class) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

Result<std::unique_ptr<PanelFrame>> PanelFrame::create() {
  if (!register_class(window_proc)) return fail("cannot register the panel window: " + last_error_text());
  std::unique_ptr<PanelFrame> frame(new PanelFrame());
  const UINT dpi = ::GetDpiForSystem();
  // Resizable and closable, never maximised; topmost like a side bar.
  const DWORD style = WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX;
  frame->window_ = ::CreateWindowExW(WS_EX_TOPMOST, kPanelWindowClass, L"quorvel", style, CW_USEDEFAULT, CW_USEDEFAULT,
                                     scaled(kWidth, dpi), scaled(kHeight, dpi), nullptr, nullptr,
                                     ::GetModuleHandleW(nullptr), frame.get());
  if (!frame->window_) return fail("cannot create the panel window: " + last_error_text());
  return frame;
}

PanelFrame::~PanelFrame() {
  // The stored pointer is cleared first, so the messages DestroyWindow sends go to the default
  // procedure and not to a frame being destroyed.
  if (window_) {
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }
}

LRESULT PanelFrame::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      // Returning here keeps WM_CLOSE from DefWindowProcW, which would destroy the window.
      if (events_.on_close) events_.on_close();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // A zero wparam means the session's end was called off, so the program goes on.
      if (wparam && events_.on_session_end) events_.on_session_end();
      return 0;
    case WM_SIZE:
      if (events_.on_resize) events_.on_resize();
      return 0;
    case WM_SYSCOMMAND:
      // Not maximizable, whatever asks (a double click on the title, a key).
      if ((wparam & 0xFFF0) == SC_MAXIMIZE) return 0;
      break;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      const UINT dpi = ::GetDpiForWindow(window_);
      limits->ptMinTrackSize = POINT{scaled(kMinWidth, dpi ? dpi : USER_DEFAULT_SCREEN_DPI),
                                     scaled(kMinHeight, dpi ? dpi : USER_DEFAULT_SCREEN_DPI)};
      return 0;
    }
    case WM_DPICHANGED: {
      // The size the system suggests for the new monitor's dpi.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      ::SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wparam, lparam);
}

LRESULT CALLBACK PanelFrame::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<PanelFrame*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  // Compares with window_ because it is still null until CreateWindowExW returns; handle relies on
  // it being set.
  if (!self || self->window_ != window) return ::DefWindowProcW(window, message, wparam, lparam);
  return self->handle(message, wparam, lparam);
}

}  // namespace quorvel::platform::windows

/*
 * Shows the tray icon with its menu and turns the shell's messages into calls on the handlers. A
 * hidden window receives everything: window_proc finds the object through the window's user data
 * and passes the message to handle, which activates, opens the menu, runs a chosen item or adds
 * the icon again after the taskbar restarts. Menu commands are positions in items_, so that list
 * must stay as it was when the menu was built.
 */
#include "platform/windows/host/notify_icon.h"

#include <shellapi.h>

#include <cwchar>

#include "common/trace.h"
#include "platform/windows/host/app_identity.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win_error.h"

namespace quorvel::platform::windows {
namespace {

constexpr UINT kIconId = 1;
// The program's icon in the executable's resources (quorvel.rc).
constexpr wchar_t kIconResource[] = L"QUORVEL_ICON";

bool register_class(WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.lpszClassName = kTrayWindowClass;
  // A class left from an earlier icon in this process is reused.
  return ::RegisterClassExW(&window_class) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HICON load_program_icon() {
  const int size = ::GetSystemMetrics(SM_CXSMICON);
  HICON icon = static_cast<HICON>(
      ::LoadImageW(::GetModuleHandleW(nullptr), kIconResource, IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  if (icon) return icon;
  // An executable without the resource (a test program) shows the system's application icon.
  return static_cast<HICON>(::LoadImageW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION), IMAGE_ICON, 0, 0,
                                         LR_DEFAULTSIZE | LR_SHARED));
}

// An item with an empty id becomes a separator but still uses up its position: in {open,
// separator, quit}, quit gets kFirstMenuCommand + 2. The handler relies on this to index items_
// directly.
HMENU build_menu(const std::vector<TrayMenuItem>& items) {
  HMENU menu = ::CreatePopupMenu();
  if (!menu) return nullptr;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].id.empty()) {
      ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      ::AppendMenuW(menu, MF_STRING, kFirstMenuCommand + i, wide(items[i].text).c_str());
    }
  }
  return menu;
}

}  // namespace

Result<std::unique_ptr<NotifyIcon>> NotifyIcon::create(const std::vector<TrayMenuItem>& menu, TrayHandlers handlers) {
  if (!register_class(window_proc)) return fail("cannot register the tray window: " + last_error_text());
  // From here each early return destroys the half-built object, and the destructor releases just
  // the parts that were made.
  std::unique_ptr<NotifyIcon> icon(new NotifyIcon(menu, std::move(handlers)));
  icon->menu_ = build_menu(icon->items_);
  if (!icon->menu_) return fail("cannot build the tray menu: " + last_error_text());
  // A top-level window that is never shown: the shell's broadcasts reach it.
  icon->window_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, kTrayWindowClass, L"quorvel", WS_POPUP, 0, 0, 0, 0, nullptr,
                                    nullptr, ::GetModuleHandleW(nullptr), icon.get());
  if (!icon->window_) return fail("cannot create the tray window: " + last_error_text());
  icon->taskbar_created_ = ::RegisterWindowMessageW(L"TaskbarCreated");
  // Explorer runs at medium integrity; an elevated program still hears it restart.
  if (icon->taskbar_created_) ::ChangeWindowMessageFilterEx(icon->window_, icon->taskbar_created_, MSGFLT_ALLOW, nullptr);
  icon->icon_ = load_program_icon();
  if (!icon->add()) return fail("the shell did not take the tray icon (is a taskbar running?)");
  return icon;
}

NotifyIcon::NotifyIcon(std::vector<TrayMenuItem> items, TrayHandlers handlers)
    : items_(std::move(items)), handlers_(std::move(handlers)) {}

NotifyIcon::~NotifyIcon() {
  if (shown_) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = kIconId;
    ::Shell_NotifyIconW(NIM_DELETE, &data);
  }
  // Clearing the user data first sends the messages of DestroyWindow to the default procedure
  // instead of an object being destroyed.
  if (window_) {
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }
  if (menu_) ::DestroyMenu(menu_);
  if (icon_) ::DestroyIcon(icon_);
}

// Called at creation and again whenever the taskbar is recreated, so it fills in the whole
// description each time.
bool NotifyIcon::add() {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = kIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  data.uCallbackMessage = kNotifyIconCallback;
  data.hIcon = icon_;
  // Copies at most one unit less than the array holds; the zeroed last unit ends the text.
  std::wcsncpy(data.szTip, L"quorvel", sizeof data.szTip / sizeof data.szTip[0] - 1);
  shown_ = ::Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
  if (!shown_) return false;
  // Version 4: the click and the context-menu request arrive as their own notifications.
  data.uVersion = NOTIFYICON_VERSION_4;
  ::Shell_NotifyIconW(NIM_SETVERSION, &data);
  return true;
}

// Returns once the menu has closed. The choice is not returned here but arrives as WM_COMMAND in
// handle. The empty message posted at the end is the customary companion of SetForegroundWindow,
// without which the next menu may close at once.
void NotifyIcon::show_menu() {
  POINT cursor{};
  ::GetCursorPos(&cursor);
  // Without the foreground the menu would not close when the user clicks elsewhere.
  ::SetForegroundWindow(window_);
  ::TrackPopupMenuEx(menu_, TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, cursor.x, cursor.y, window_, nullptr);
  ::PostMessageW(window_, WM_NULL, 0, 0);
}

LRESULT NotifyIcon::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kNotifyIconCallback) {
    // Under version 4 the low word of lparam is the event and the high word the icon's id.
    switch (LOWORD(lparam)) {
      case WM_LBUTTONUP:
      case NIN_SELECT:
      case NIN_KEYSELECT:
        if (handlers_.on_activate) handlers_.on_activate();
        return 0;
      case WM_CONTEXTMENU:
      case WM_RBUTTONUP:
        show_menu();
        return 0;
      default:
        return 0;
    }
  }
  // A zero high word marks a menu choice.
  if (message == WM_COMMAND && HIWORD(wparam) == 0) {
    // Meaningless for a command below kFirstMenuCommand, so the next line tests the command itself
    // as well as the index.
    const std::size_t index = LOWORD(wparam) - kFirstMenuCommand;
    if (LOWORD(wparam) >= kFirstMenuCommand && index < items_.size() && !items_[index].id.empty()) {
      // A copy: the handler may remove the tray, and this object with it.
      const std::string id = items_[index].id;
      const auto on_item = handlers_.on_item;
      // Nothing may touch this object's members after this call.
      if (on_item) on_item(id);
    }
    return 0;
  }
  // Zero means the message could not be registered. Without that test, the WM_NULL that show_menu
  // posts, whose value is 0, would match and add the icon again.
  if (taskbar_created_ != 0 && message == taskbar_created_) {
    if (!add()) trace("the restarted shell did not take the tray icon");
    return 0;
  }
  return ::DefWindowProcW(window_, message, wparam, lparam);
}

LRESULT CALLBACK NotifyIcon::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    // The first point where the object passed to CreateWindowExW is available; storing it lets
    // later messages find it.
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<NotifyIcon*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  // window_ is still null until CreateWindowExW returns, so messages sent during creation get
  // default handling.
  if (!self || self->window_ != window) return ::DefWindowProcW(window, message, wparam, lparam);
  return self->handle(message, wparam, lparam);
}

}  // namespace quorvel::platform::windows

#pragma once
// The tray icon: Shell_NotifyIconW on a hidden window of its own (the shell's TaskbarCreated
// broadcast reaches top-level windows only, never a message-only one). A left click or the
// keyboard's select activates; the context menu lists the program's entries and sends the
// chosen one's id. When the shell restarts, the icon is added again. UI thread only.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/api/host.h"

namespace quorvel::platform::windows {

// The callback message the icon's mouse and keyboard notifications arrive as.
inline constexpr UINT kNotifyIconCallback = WM_APP + 2;
// Menu entry i (counting separators) has command id kFirstMenuCommand + i.
inline constexpr UINT kFirstMenuCommand = 1;

class NotifyIcon {
 public:
  static Result<std::unique_ptr<NotifyIcon>> create(const std::vector<TrayMenuItem>& menu, TrayHandlers handlers);
  ~NotifyIcon();
  NotifyIcon(const NotifyIcon&) = delete;
  NotifyIcon& operator=(const NotifyIcon&) = delete;

  // The window the shell sends the icon's notifications to.
  HWND window() const { return window_; }
  // The context menu as it shows.
  HMENU menu() const { return menu_; }
  // Whether the shell holds the icon now.
  bool shown() const { return shown_; }

 private:
  NotifyIcon(std::vector<TrayMenuItem> items, TrayHandlers handlers);
  static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  bool add();
  void show_menu();

  std::vector<TrayMenuItem> items_;
  TrayHandlers handlers_;
  HWND window_ = nullptr;
  HMENU menu_ = nullptr;
  HICON icon_ = nullptr;
  bool shown_ = false;
  UINT taskbar_created_ = 0;
};

}  // namespace quorvel::platform::windows

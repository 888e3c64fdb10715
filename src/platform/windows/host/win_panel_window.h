#pragma once
// The panel window on Win32: its extended style, the shell's side bar through
// SHAppBarMessage, moving and showing it, its thread's child windows (the web view's) and
// placement's messages through a window subclass (SetWindowSubclass). The window belongs to
// the host; this maps the calls placement makes. UI thread, except post_to_ui_thread.

#include <windows.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/api/monitors.h"
#include "platform/api/panel_window.h"

namespace quorvel::platform::windows {

class WinPanelWindow final : public PanelWindow {
 public:
  using Post = std::function<Status(std::function<void()>)>;

  // `window` must outlive this object; `post` reaches the UI thread.
  WinPanelWindow(HWND window, Monitors& monitors, Post post);
  ~WinPanelWindow() override;

  std::optional<WindowHandle> handle() override;
  std::uint32_t extended_style(WindowHandle window) override;
  void set_extended_style(WindowHandle window, std::uint32_t style) override;

  bool side_bar_register(std::uint32_t callback_message) override;
  Rect side_bar_query_position(SideBarEdge edge, const Rect& proposed) override;
  void side_bar_set_position(SideBarEdge edge, const Rect& rect) override;
  void side_bar_remove(std::uint32_t callback_message) override;

  MonitorInfo monitor() override;
  std::uint32_t dpi() override;
  Rect window_rect() override;

  void move(const Rect& rect) override;
  void set_topmost(std::optional<Rect> rect) override;

  Status show() override;
  Status unminimize() override;
  void hide() override;
  void set_foreground() override;

  std::vector<WindowHandle> child_windows_of_own_thread() override;
  void install_subclass(WindowHandle window, PanelMessageHandler& handler) override;

  Status post_to_ui_thread(std::function<void()> task) override;

 private:
  struct Subclass {
    PanelMessageHandler* handler = nullptr;
    WinPanelWindow* owner = nullptr;
  };
  static LRESULT CALLBACK subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                        DWORD_PTR data);

  HWND window_;
  Monitors& monitors_;
  Post post_;
  UINT side_bar_message_ = 0;
  std::vector<std::pair<HWND, std::unique_ptr<Subclass>>> subclasses_;
};

}  // namespace quorvel::platform::windows

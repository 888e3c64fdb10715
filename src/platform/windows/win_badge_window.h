#pragma once
// The badge on Win32: a layered, topmost, non-activating tool popup that clicks pass
// through, painted with GDI inside a rounded window region, with one SetTimer timer.
// Created and used on one thread (the shortcut thread), which pumps its messages.

#include <windows.h>

#include "platform/api/badge_window.h"

namespace quorvel::platform::windows {

class WindowsBadgeWindow final : public BadgeWindow {
 public:
  WindowsBadgeWindow() = default;
  ~WindowsBadgeWindow() override;
  WindowsBadgeWindow(const WindowsBadgeWindow&) = delete;
  WindowsBadgeWindow& operator=(const WindowsBadgeWindow&) = delete;

  bool ensure_created(std::uint8_t opacity) override;
  TextExtent measure_line(std::string_view text, std::int32_t wrap_width, std::int32_t font_height,
                          FontWeight weight) override;
  void show(const Rect& bounds, std::int32_t corner, const BadgeContent& content) override;
  void hide() override;
  void restart_timer(std::uint32_t ms) override;
  void kill_timer() override;
  void set_timer_handler(std::function<void()> handler) override;

  // The window, for tests; null before ensure_created.
  HWND window() const { return window_; }

 private:
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void paint();

  HWND window_ = nullptr;
  BadgeContent content_;
  std::function<void()> timer_handler_;
};

}  // namespace quorvel::platform::windows

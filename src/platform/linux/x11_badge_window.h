#pragma once
// The badge on X11: an override-redirect window (no frame, no focus, no taskbar entry)
// whose input shape is empty, so clicks go through to the program below. Drawn with cairo,
// text laid out and measured with pango in the desktop's UI face. Lives on the shortcut
// thread's connection; its paint and timer arrive through that loop's messages.

#include <memory>
#include <optional>

#include "platform/api/badge_window.h"
#include "platform/linux/x11_shortcut_loop.h"

namespace quorvel::platform::linux_desktop {

class X11BadgeWindow final : public BadgeWindow {
 public:
  explicit X11BadgeWindow(std::shared_ptr<ShortcutConnection> connection);
  ~X11BadgeWindow() override;

  bool ensure_created(std::uint8_t opacity) override;
  TextExtent measure_line(std::string_view text, std::int32_t wrap_width, std::int32_t font_height,
                          FontWeight weight) override;
  void show(const Rect& bounds, std::int32_t corner, const BadgeContent& content) override;
  void hide() override;
  void restart_timer(std::uint32_t ms) override;
  void kill_timer() override;
  void set_timer_handler(std::function<void()> handler) override;

 private:
  void paint();

  std::shared_ptr<ShortcutConnection> connection_;
  unsigned long window_ = 0;
  bool visible_ = false;
  Rect bounds_;
  BadgeContent content_;
};

// The badge's face: the desktop's UI sans-serif.
inline constexpr const char* kBadgeFontFamily = "Sans";

}  // namespace quorvel::platform::linux_desktop

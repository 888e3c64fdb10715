/*
 * Answers both monitor lookups with the whole X screen: they ignore their argument, and read()
 * builds the result under the lock on every call.
 */
#include "platform/linux/x11_screen_monitors.h"

#include <cmath>

#include "platform/linux/x11_connection.h"

#include <X11/Xatom.h>

namespace quorvel::platform::linux_desktop {

X11ScreenMonitors::X11ScreenMonitors(Display* display) : display_(display) {}

X11ScreenMonitors::~X11ScreenMonitors() { XCloseDisplay(display_); }

MonitorInfo X11ScreenMonitors::read() {
  std::lock_guard lock(mutex_);
  const int screen = DefaultScreen(display_);
  MonitorInfo info;
  info.rect = Rect{0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
  info.work_area = info.rect;
  const auto area = read_cardinals(display_, DefaultRootWindow(display_), intern(display_, "_NET_WORKAREA"), XA_CARDINAL);
  // Without a usable property the work area stays the full screen. The values are x, y, width and
  // height: 0, 27, 1920, 1053 become the edges 0, 27, 1920, 1080.
  if (area && area->size() >= 4) {
    const auto x = static_cast<std::int32_t>((*area)[0]), y = static_cast<std::int32_t>((*area)[1]);
    info.work_area = Rect{x, y, x + static_cast<std::int32_t>((*area)[2]), y + static_cast<std::int32_t>((*area)[3])};
  }
  const int millimetres = DisplayWidthMM(display_, screen);
  // 1920 pixels over 508 mm give 96; a screen that reports no width keeps the default dpi.
  if (millimetres > 0) {
    info.dpi = static_cast<std::uint32_t>(std::lround(info.rect.width() * 25.4 / millimetres));
  }
  return info;
}

MonitorInfo X11ScreenMonitors::nearest_to_point(Point) { return read(); }

MonitorInfo X11ScreenMonitors::nearest_to_rect(const Rect&) { return read(); }

}  // namespace quorvel::platform::linux_desktop

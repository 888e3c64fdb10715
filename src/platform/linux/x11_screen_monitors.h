#pragma once
// The X screen as one monitor, for processes without a toolkit (quorvel-bridge): the root
// window's size, the window manager's _NET_WORKAREA and the screen's dpi. The GTK program
// replaces it with its per-monitor view.

#include <memory>
#include <mutex>

#include "platform/api/monitors.h"

struct _XDisplay;

namespace quorvel::platform::linux_desktop {

class X11ScreenMonitors final : public Monitors {
 public:
  // Takes ownership of `display`.
  explicit X11ScreenMonitors(_XDisplay* display);
  ~X11ScreenMonitors() override;
  MonitorInfo nearest_to_point(Point point) override;
  MonitorInfo nearest_to_rect(const Rect& rect) override;

 private:
  MonitorInfo read();
  std::mutex mutex_;
  _XDisplay* display_;
};

}  // namespace quorvel::platform::linux_desktop

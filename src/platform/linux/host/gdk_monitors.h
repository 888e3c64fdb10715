#pragma once
// Monitors of the X11 desktop in device pixels. GDK may only be asked on the UI thread,
// while the badge asks from the shortcut thread: the UI thread keeps a copy of every
// monitor (refreshed when monitors, scaling or work areas change) that any thread reads.

#include <gtk/gtk.h>

#include <mutex>
#include <vector>

#include "platform/api/monitors.h"

namespace quorvel::platform::linux_desktop {

class GdkMonitors final : public Monitors {
 public:
  // UI thread: reads the monitors and starts following their changes.
  explicit GdkMonitors(GdkDisplay* display);
  ~GdkMonitors() override;

  MonitorInfo nearest_to_point(Point point) override;
  MonitorInfo nearest_to_rect(const Rect& rect) override;

  // UI thread: reads every monitor again.
  void refresh();

 private:
  MonitorInfo nearest_locked(Point point) const;

  GdkDisplay* display_;
  GdkScreen* screen_;
  mutable std::mutex mutex_;
  std::vector<MonitorInfo> monitors_;
};

// One GDK monitor in device pixels, its dpi from the screen's resolution and scale.
MonitorInfo read_monitor(GdkMonitor* monitor, GdkScreen* screen);

}  // namespace quorvel::platform::linux_desktop

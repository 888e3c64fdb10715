/*
 * Keeps a copy of the monitor list behind a mutex and picks from it the monitor for a point or a
 * rectangle. refresh() fills the list at construction and again on four GDK signals; it reads GDK
 * without the lock and takes it only to put the new list in place. Queries use that list alone and
 * return copies, so a result stays valid after the next refresh.
 */
#include "platform/linux/host/gdk_monitors.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace quorvel::platform::linux_desktop {
namespace {

Rect scaled(const GdkRectangle& r, int scale) {
  return Rect{r.x * scale, r.y * scale, (r.x + r.width) * scale, (r.y + r.height) * scale};
}

// Right and bottom lie just outside the rectangle, hence the + 1: for a monitor from 0 to 1920, x
// = 1919 is at distance 0 and x = 1920 at distance 1.
std::int64_t distance_squared(const Rect& r, Point p) {
  const std::int64_t dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
  const std::int64_t dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
  return dx * dx + dy * dy;
}

// The signals are connected swapped, so the object arrives first and their own arguments can be
// ignored.
void on_changed(gpointer self) { static_cast<GdkMonitors*>(self)->refresh(); }

}  // namespace

MonitorInfo read_monitor(GdkMonitor* monitor, GdkScreen* screen) {
  const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  GdkRectangle geometry{};
  GdkRectangle work{};
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  MonitorInfo info;
  info.rect = scaled(geometry, scale);
  info.work_area = scaled(work, scale);
  // Xft.dpi when the session sets one, else 96; times the integer scale GDK applies.
  const double resolution = screen ? gdk_screen_get_resolution(screen) : -1.0;
  const double base = resolution > 0 ? resolution : kDefaultDpi;
  // A resolution of 120 at scale 2 gives 240. GDK reports -1 when none is set; scale 2 then gives
  // 192.
  info.dpi = static_cast<std::uint32_t>(std::lround(base * scale));
  return info;
}

GdkMonitors::GdkMonitors(GdkDisplay* display) : display_(display), screen_(gdk_display_get_default_screen(display)) {
  refresh();
  g_signal_connect_swapped(display_, "monitor-added", G_CALLBACK(on_changed), this);
  g_signal_connect_swapped(display_, "monitor-removed", G_CALLBACK(on_changed), this);
  g_signal_connect_swapped(screen_, "monitors-changed", G_CALLBACK(on_changed), this);
  g_signal_connect_swapped(screen_, "size-changed", G_CALLBACK(on_changed), this);
}

GdkMonitors::~GdkMonitors() {
  // The display and screen can outlive this object; a handler left connected would call refresh()
  // on freed memory.
  g_signal_handlers_disconnect_by_data(display_, this);
  g_signal_handlers_disconnect_by_data(screen_, this);
}

void GdkMonitors::refresh() {
  std::vector<MonitorInfo> read;
  const int count = gdk_display_get_n_monitors(display_);
  for (int i = 0; i < count; ++i) {
    if (GdkMonitor* monitor = gdk_display_get_monitor(display_, i)) read.push_back(read_monitor(monitor, screen_));
  }
  std::lock_guard lock(mutex_);
  monitors_ = std::move(read);
}

// The caller holds mutex_, which one thread cannot lock twice. On a tie the earlier monitor wins;
// an empty list gives a default MonitorInfo.
MonitorInfo GdkMonitors::nearest_locked(Point point) const {
  const MonitorInfo* best = nullptr;
  std::int64_t best_distance = INT64_MAX;
  for (const MonitorInfo& monitor : monitors_) {
    const std::int64_t d = distance_squared(monitor.rect, point);
    if (d < best_distance) {
      best = &monitor;
      best_distance = d;
    }
  }
  return best ? *best : MonitorInfo{};
}

MonitorInfo GdkMonitors::nearest_to_point(Point point) {
  std::lock_guard lock(mutex_);
  return nearest_locked(point);
}

MonitorInfo GdkMonitors::nearest_to_rect(const Rect& rect) {
  std::lock_guard lock(mutex_);
  const MonitorInfo* best = nullptr;
  std::int64_t best_area = 0;
  // The largest overlap wins: a rectangle from x = 1800 to 2200 across two monitors 1920 wide
  // covers 120 and 280 columns, so the second is taken. Rectangles that are empty or only touch an
  // edge do not overlap, and the centre point decides below.
  for (const MonitorInfo& monitor : monitors_) {
    const std::int64_t w = std::min(rect.right, monitor.rect.right) - std::max(rect.left, monitor.rect.left);
    const std::int64_t h = std::min(rect.bottom, monitor.rect.bottom) - std::max(rect.top, monitor.rect.top);
    if (w > 0 && h > 0 && w * h > best_area) {
      best = &monitor;
      best_area = w * h;
    }
  }
  if (best) return *best;
  return nearest_locked(Point{rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2});
}

}  // namespace quorvel::platform::linux_desktop

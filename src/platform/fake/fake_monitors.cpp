/*
 * Answers which monitor a point or rectangle belongs to and how much of it is left for windows.
 * Work areas are computed on demand from the monitor list and the side-bar reservations, so a
 * change to either shows in the next answer. To place a side bar, a caller asks query_side_bar for
 * a corrected rectangle and then passes one to reserve_side_bar; the query itself reserves
 * nothing. The monitor list is never empty, which the index-based helpers rely on. Public methods
 * take the mutex, and the private helpers run under it without locking again.
 */
#include "platform/fake/fake_monitors.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace quorvel::platform::fake {
namespace {

std::int64_t overlap_area(const Rect& a, const Rect& b) {
  // Widened to 64 bits before subtracting, so far-apart coordinates do not overflow.
  const std::int64_t w = std::int64_t{std::min(a.right, b.right)} - std::max(a.left, b.left);
  const std::int64_t h = std::int64_t{std::min(a.bottom, b.bottom)} - std::max(a.top, b.top);
  // Both sides must be positive: rectangles apart on both axes give two negative sides, whose
  // product would look like an overlap.
  return (w > 0 && h > 0) ? w * h : 0;
}

// Distance from a point to a rectangle, 0 inside it.
std::int64_t distance_squared(const Rect& rect, Point point) {
  // Right and bottom edges are exclusive: with a right edge of 1920, x = 1919 is inside and gives
  // 0, while x = 1920 gives 1.
  const std::int64_t dx = point.x < rect.left ? rect.left - point.x
                          : point.x >= rect.right ? std::int64_t{point.x} - rect.right + 1
                                                  : 0;
  const std::int64_t dy = point.y < rect.top ? rect.top - point.y
                          : point.y >= rect.bottom ? std::int64_t{point.y} - rect.bottom + 1
                                                   : 0;
  return dx * dx + dy * dy;
}

Point centre_of(const Rect& rect) {
  return {static_cast<std::int32_t>((std::int64_t{rect.left} + rect.right) / 2),
          static_cast<std::int32_t>((std::int64_t{rect.top} + rect.bottom) / 2)};
}

}  // namespace

FakeMonitors::FakeMonitors() : monitors_{FakeMonitor{}} {}

FakeMonitors::FakeMonitors(std::vector<FakeMonitor> monitors) : monitors_(std::move(monitors)) {
  if (monitors_.empty()) monitors_.push_back(FakeMonitor{});
}

void FakeMonitors::set_monitors(std::vector<FakeMonitor> monitors) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
  if (monitors_.empty()) monitors_.push_back(FakeMonitor{});
}

std::vector<FakeMonitor> FakeMonitors::monitors() const {
  std::lock_guard lock(mutex_);
  return monitors_;
}

MonitorInfo FakeMonitors::nearest_to_point(Point point) {
  std::lock_guard lock(mutex_);
  std::size_t best = 0;
  std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
  for (std::size_t i = 0; i < monitors_.size(); ++i) {
    const auto d = distance_squared(monitors_[i].rect, point);
    // A monitor containing the point has distance 0 and wins. The strict comparison leaves a tie
    // with the monitor listed first.
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return info_of(best);
}

MonitorInfo FakeMonitors::nearest_to_rect(const Rect& rect) {
  std::lock_guard lock(mutex_);
  return info_of(nearest_index_to_rect(rect));
}

std::size_t FakeMonitors::nearest_index_to_rect(const Rect& rect) const {
  std::size_t best = 0;
  std::int64_t best_area = 0;
  for (std::size_t i = 0; i < monitors_.size(); ++i) {
    const auto area = overlap_area(monitors_[i].rect, rect);
    if (area > best_area) {
      best = i;
      best_area = area;
    }
  }
  if (best_area > 0) return best;
  const Point centre = centre_of(rect);
  std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
  for (std::size_t i = 0; i < monitors_.size(); ++i) {
    const auto d = distance_squared(monitors_[i].rect, centre);
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

Rect FakeMonitors::taskbar_free_area(const FakeMonitor& monitor) const {
  Rect area = monitor.rect;
  const std::int32_t t = monitor.taskbar_thickness;
  // The default monitor loses 40 pixels at the bottom, so its free area ends at 1040 instead of
  // 1080.
  switch (monitor.taskbar_edge) {
    case ScreenEdge::Left: area.left += t; break;
    case ScreenEdge::Top: area.top += t; break;
    case ScreenEdge::Right: area.right -= t; break;
    case ScreenEdge::Bottom: area.bottom -= t; break;
  }
  return area;
}

MonitorInfo FakeMonitors::info_of(std::size_t index) const {
  const FakeMonitor& monitor = monitors_[index];
  Rect work = taskbar_free_area(monitor);
  for (const auto& [owner, bar] : side_bars_) {
    // Bars that lie wholly on other monitors take nothing from this one.
    if (overlap_area(bar.rect, monitor.rect) == 0) continue;
    // The innermost bar decides; widths are not added up. Left bars ending at 300 and 500 put the
    // work area's left at 500.
    if (bar.edge == SideBarEdge::Left) work.left = std::max(work.left, bar.rect.right);
    if (bar.edge == SideBarEdge::Right) work.right = std::min(work.right, bar.rect.left);
  }
  return MonitorInfo{monitor.rect, work, monitor.dpi};
}

Rect FakeMonitors::query_side_bar(WindowHandle owner, SideBarEdge edge, const Rect& proposed) const {
  std::lock_guard lock(mutex_);
  const FakeMonitor& monitor = monitors_[nearest_index_to_rect(proposed)];
  const Rect free = taskbar_free_area(monitor);
  Rect granted = proposed;
  // The taskbar keeps its edge; a side bar on another edge is cut short by it.
  granted.top = std::max(granted.top, free.top);
  granted.bottom = std::min(granted.bottom, free.bottom);
  // Only the outer side is corrected, so the result can be narrower than proposed: 0..400 beside a
  // left bar ending at 300 comes back as 300..400. A caller that wants its full width must widen
  // it before reserving.
  if (edge == SideBarEdge::Left) granted.left = std::max(granted.left, free.left);
  if (edge == SideBarEdge::Right) granted.right = std::min(granted.right, free.right);
  // Side bars registered earlier on the same edge stay outside this one.
  for (const auto& [other, bar] : side_bars_) {
    // The owner's own reservation is skipped, or a bar asking again would be pushed inward by
    // itself.
    if (other == owner || bar.edge != edge || overlap_area(bar.rect, monitor.rect) == 0) continue;
    if (edge == SideBarEdge::Left) granted.left = std::max(granted.left, bar.rect.right);
    if (edge == SideBarEdge::Right) granted.right = std::min(granted.right, bar.rect.left);
  }
  return granted;
}

void FakeMonitors::reserve_side_bar(WindowHandle owner, SideBarEdge edge, const Rect& rect) {
  std::lock_guard lock(mutex_);
  // One reservation per owner: a new one replaces the old, and the rectangle is stored as given,
  // without being checked against the monitors.
  side_bars_[owner] = Reservation{edge, rect};
}

void FakeMonitors::release_side_bar(WindowHandle owner) {
  std::lock_guard lock(mutex_);
  side_bars_.erase(owner);
}

std::optional<Rect> FakeMonitors::reserved_side_bar(WindowHandle owner) const {
  std::lock_guard lock(mutex_);
  const auto it = side_bars_.find(owner);
  if (it == side_bars_.end()) return std::nullopt;
  return it->second.rect;
}

}  // namespace quorvel::platform::fake

#pragma once
// Monitors of the in-memory desktop: each with its rectangle, effective dpi and a taskbar
// on one edge. The work area leaves out the taskbar and every side bar that reserved space,
// and the side-bar query moves a proposed rectangle away from both, as the shell does.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/api/monitors.h"
#include "platform/api/panel_window.h"

namespace quorvel::platform::fake {

enum class ScreenEdge { Left, Top, Right, Bottom };

struct FakeMonitor {
  Rect rect{0, 0, 1920, 1080};
  std::uint32_t dpi = kDefaultDpi;
  ScreenEdge taskbar_edge = ScreenEdge::Bottom;
  std::int32_t taskbar_thickness = 40;  // 0: no taskbar
};

class FakeMonitors : public Monitors {
 public:
  // One 1920 x 1080 monitor at 96 dpi with a 40-pixel taskbar at the bottom.
  FakeMonitors();
  explicit FakeMonitors(std::vector<FakeMonitor> monitors);

  // Changes the desktop, as a resolution or scaling change would. Reserved side bars stay.
  void set_monitors(std::vector<FakeMonitor> monitors);
  std::vector<FakeMonitor> monitors() const;

  MonitorInfo nearest_to_point(Point point) override;
  MonitorInfo nearest_to_rect(const Rect& rect) override;

  // The shell's side of the side bar, keyed by the owning window.
  Rect query_side_bar(WindowHandle owner, SideBarEdge edge, const Rect& proposed) const;
  void reserve_side_bar(WindowHandle owner, SideBarEdge edge, const Rect& rect);
  void release_side_bar(WindowHandle owner);
  std::optional<Rect> reserved_side_bar(WindowHandle owner) const;

 private:
  struct Reservation {
    SideBarEdge edge;
    Rect rect;
  };

  std::size_t nearest_index_to_rect(const Rect& rect) const;
  MonitorInfo info_of(std::size_t index) const;
  Rect taskbar_free_area(const FakeMonitor& monitor) const;

  mutable std::mutex mutex_;
  std::vector<FakeMonitor> monitors_;
  std::map<WindowHandle, Reservation> side_bars_;
};

}  // namespace quorvel::platform::fake

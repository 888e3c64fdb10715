/*
 * Computes the docked and floating rectangles from monitor, work area and dpi. Sums are done in 64
 * bits and clamped to 32 on the way out, so extreme coordinates cannot wrap around.
 */
#include "dock/placement_geometry.h"

#include <algorithm>
#include <limits>

namespace quorvel::dock {
namespace {

std::int32_t saturate(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::int32_t scale_to_dpi(std::int32_t value, std::uint32_t dpi) {
  // 380 at 144 dpi gives 380 * 144 / 96 = 570. A dpi below 96, zero included, counts as 96.
  return saturate(std::int64_t{value} * std::max<std::uint32_t>(dpi, 96) / 96);
}

SideBarProposal propose_side_bar(DockMode mode, const platform::Rect& monitor, std::int32_t width) {
  if (mode == DockMode::Left) {
    return {platform::SideBarEdge::Left,
            {monitor.left, monitor.top, saturate(std::int64_t{monitor.left} + width), monitor.bottom}};
  }
  return {platform::SideBarEdge::Right,
          {saturate(std::int64_t{monitor.right} - width), monitor.top, monitor.right, monitor.bottom}};
}

platform::Rect restore_side_bar_width(DockMode mode, platform::Rect granted, std::int32_t width) {
  if (mode == DockMode::Left) {
    // A left bar granted from 40 with width 380 ends at 420, whatever right edge came back.
    granted.right = saturate(std::int64_t{granted.left} + width);
  } else {
    granted.left = saturate(std::int64_t{granted.right} - width);
  }
  return granted;
}

// With a work area of 0,0 to 1920,1040 at 96 dpi, the gap is 24 and the size 400 by 720, so the
// result is 1496,160 to 1896,880. A smaller area shrinks the panel to keep the gap on both sides.
platform::Rect floating_rect(const platform::Rect& work_area, std::uint32_t dpi) {
  const std::int64_t gap = scale_to_dpi(kFloatingEdgeDistance, dpi);
  const std::int64_t work_width = std::int64_t{work_area.right} - work_area.left;
  const std::int64_t work_height = std::int64_t{work_area.bottom} - work_area.top;
  const std::int64_t width = std::min<std::int64_t>(work_width - 2 * gap, scale_to_dpi(kFloatingMaxWidth, dpi));
  const std::int64_t height =
      std::min<std::int64_t>(work_height - 2 * gap, scale_to_dpi(kFloatingMaxHeight, dpi));
  const std::int64_t x = work_area.right - gap - width;
  const std::int64_t y = work_area.top + (work_height - height) / 2;
  return {saturate(x), saturate(y), saturate(x + width), saturate(y + height)};
}

}  // namespace quorvel::dock

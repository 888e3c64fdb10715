/*
 * Turns a scale and measured line sizes into the badge's rectangle in whole pixels.
 * metrics_for_scale scales the base measures, and place_badge adds up text, padding and gaps,
 * picks a spot by the anchor or at the top centre of the work area, then clamps it to the margins.
 * Placement sums run in 64 bits and are saturated to 32, so extreme coordinates do not wrap.
 */
#include "badge/badge_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvel::badge {
namespace {

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();

std::int32_t saturate(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp(value, kInt32Min, kInt32Max));
}

}  // namespace

float scale_for_dpi(std::uint32_t dpi) {
  // Anything under 96 counts as 96, so the scale is at least 1: 120 gives 1.25, 72 gives 1.
  return static_cast<float>(std::max<std::uint32_t>(dpi, 96)) / 96.0f;
}

std::int32_t scaled_pixels(float value, float scale) {
  const float product = value * scale;
  if (std::isnan(product)) return 0;
  // As a float kInt32Max rounds up to 2147483648, so >= catches every product too large for the
  // cast.
  if (product >= static_cast<float>(kInt32Max)) return static_cast<std::int32_t>(kInt32Max);
  if (product <= static_cast<float>(kInt32Min)) return static_cast<std::int32_t>(kInt32Min);
  return static_cast<std::int32_t>(product);  // truncates toward zero
}

BadgeMetrics metrics_for_scale(float scale) {
  BadgeMetrics m;
  m.scale = scale;
  m.padding_x = scaled_pixels(kPaddingX, scale);
  m.padding_y = scaled_pixels(kPaddingY, scale);
  m.line_gap = scaled_pixels(kLineGap, scale);
  m.margin = scaled_pixels(kEdgeMargin, scale);
  m.corner = scaled_pixels(kCornerEllipse, scale);
  // Rounded, unlike the other measures: 16.5 becomes 17, where scaled_pixels would give 16.
  const float font = std::round(kFontHeight * scale);  // half away from zero
  m.font_height = font >= static_cast<float>(kInt32Max) ? static_cast<std::int32_t>(kInt32Max)
                                                        : static_cast<std::int32_t>(font);
  m.wrap_width = saturate(std::int64_t{scaled_pixels(kMaxWidth, scale)} - 2 * std::int64_t{m.padding_x});
  return m;
}

platform::FontWeight line_weight(std::size_t index, std::size_t line_count) {
  return (index == 0 && line_count > 1) ? platform::FontWeight::Semibold
                                        : platform::FontWeight::Normal;
}

platform::Rect place_badge(const std::vector<platform::TextExtent>& line_extents,
                           const BadgeMetrics& metrics, const std::optional<platform::Rect>& anchor,
                           const platform::Rect& work_area) {
  std::int64_t text_width = 0;
  std::int64_t text_height = 0;
  for (const auto& extent : line_extents) {
    text_width = std::max<std::int64_t>(text_width, extent.width);
    text_height += extent.height;
  }
  // Gaps lie between lines, so three lines have two; no lines must give 0, not -1.
  const std::int64_t gaps = line_extents.empty() ? 0 : std::int64_t(line_extents.size()) - 1;
  const std::int64_t width = saturate(2 * std::int64_t{metrics.padding_x} + text_width);
  const std::int64_t height =
      saturate(text_height + gaps * metrics.line_gap + 2 * std::int64_t{metrics.padding_y});

  const std::int64_t m = metrics.margin;
  const std::int64_t left = work_area.left, top = work_area.top;
  const std::int64_t right = work_area.right, bottom = work_area.bottom;

  std::int64_t x = 0;
  std::int64_t y = 0;
  if (anchor) {
    const std::int64_t below = std::int64_t{anchor->bottom} + metrics.padding_y;
    // Below the anchor if the badge ends above the bottom margin, else above the anchor. With an
    // anchor from 100 to 120, padding 5 and height 40, below is 125 and the end 165; if the limit
    // is 160, y becomes 100 - 5 - 40 = 55.
    y = (below + height <= bottom - m) ? below
                                       : std::int64_t{anchor->top} - metrics.padding_y - height;
    // Lines up the right edges, counting an anchor of no width as 1 wide.
    x = std::max<std::int64_t>(std::int64_t{anchor->left} + 1, anchor->right) - width;
  } else {
    x = (left + right - width) / 2;  // C++ division truncates toward zero
    y = top + 2 * m;
  }
  // When the badge is too large for the work area, the upper bound is raised to left + m, so the
  // left and top edges stay in view.
  x = std::min(std::max(x, left + m), std::max(right - width - m, left + m));
  y = std::min(std::max(y, top + m), std::max(bottom - height - m, top + m));

  const std::int32_t final_x = saturate(x);
  const std::int32_t final_y = saturate(y);
  return platform::Rect{final_x, final_y, saturate(final_x + width), saturate(final_y + height)};
}

}  // namespace quorvel::badge

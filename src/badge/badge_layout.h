#pragma once
// Where the badge goes and how big it is: pure arithmetic on the measured lines, the
// anchor and the work area of the monitor, in physical pixels.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/api/badge_window.h"
#include "platform/api/geometry.h"

namespace quorvel::badge {

// Sizes at 96 dpi, in device-independent pixels.
inline constexpr float kMaxWidth = 360;
inline constexpr float kPaddingX = 10;
inline constexpr float kPaddingY = 6;
inline constexpr float kLineGap = 2;
inline constexpr float kEdgeMargin = 8;
inline constexpr float kCornerEllipse = 16;
inline constexpr float kFontHeight = 12;
inline constexpr std::uint8_t kOpacity = 242;

// max(dpi, 96) / 96: the badge never shrinks below its 96-dpi size.
float scale_for_dpi(std::uint32_t dpi);

// value · scale truncated toward zero; too large for 32 bits gives the largest 32-bit value.
std::int32_t scaled_pixels(float value, float scale);

// The fixed sizes at one scale.
struct BadgeMetrics {
  float scale = 1;
  std::int32_t padding_x = 0;
  std::int32_t padding_y = 0;
  std::int32_t line_gap = 0;
  std::int32_t margin = 0;
  std::int32_t corner = 0;
  std::int32_t font_height = 0;  // rounded half away from zero
  std::int32_t wrap_width = 0;   // maximum width less both paddings
};

BadgeMetrics metrics_for_scale(float scale);

// The first of several lines is the title, in semibold; a single line is normal.
platform::FontWeight line_weight(std::size_t index, std::size_t line_count);

// The badge's rectangle for lines of the measured extents: below the anchor when it fits
// above the work area's bottom margin, else above it, with the right edges meeting; without
// an anchor centred at the top; then kept inside the work area's margins.
platform::Rect place_badge(const std::vector<platform::TextExtent>& line_extents,
                           const BadgeMetrics& metrics, const std::optional<platform::Rect>& anchor,
                           const platform::Rect& work_area);

}  // namespace quorvel::badge

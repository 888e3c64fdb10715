// Placement arithmetic of the badge, as a table of measured lines, anchors and work areas.

#include <gtest/gtest.h>

#include "badge/badge_layout.h"

namespace quorvel::badge {
namespace {

using platform::Rect;
using platform::TextExtent;

TEST(BadgeMetrics, ScaleNeverShrinksBelowTheNinetySixDpiSize) {
  EXPECT_FLOAT_EQ(scale_for_dpi(72), 1.0f);
  EXPECT_FLOAT_EQ(scale_for_dpi(96), 1.0f);
  EXPECT_FLOAT_EQ(scale_for_dpi(120), 1.25f);
  EXPECT_FLOAT_EQ(scale_for_dpi(144), 1.5f);
}

struct MetricsCase {
  std::uint32_t dpi;
  std::int32_t padding_x, padding_y, gap, margin, corner, font, wrap;
};

TEST(BadgeMetrics, EveryFixedSizeScalesAndTruncates) {
  const MetricsCase cases[] = {
      {96, 10, 6, 2, 8, 16, 12, 340},
      {120, 12, 7, 2, 10, 20, 15, 426},   // 7.5 -> 7, 2.5 -> 2, font 15
      {144, 15, 9, 3, 12, 24, 18, 510},
      {168, 17, 10, 3, 14, 28, 21, 596},  // 10.5 -> 10, 3.5 -> 3, font 21
      {192, 20, 12, 4, 16, 32, 24, 680},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    const BadgeMetrics m = metrics_for_scale(scale_for_dpi(c.dpi));
    EXPECT_EQ(m.padding_x, c.padding_x);
    EXPECT_EQ(m.padding_y, c.padding_y);
    EXPECT_EQ(m.line_gap, c.gap);
    EXPECT_EQ(m.margin, c.margin);
    EXPECT_EQ(m.corner, c.corner);
    EXPECT_EQ(m.font_height, c.font);
    EXPECT_EQ(m.wrap_width, c.wrap);
  }
}

TEST(BadgeMetrics, FontHeightRoundsHalfAwayFromZero) {
  // 108 dpi: 12 * 1.125 = 13.5 -> 14, while the padding 11.25 truncates to 11.
  const BadgeMetrics m = metrics_for_scale(scale_for_dpi(108));
  EXPECT_EQ(m.font_height, 14);
  EXPECT_EQ(m.padding_x, 11);
}

TEST(BadgeMetrics, OversizedValuesSaturateAtTheLargest32BitValue) {
  EXPECT_EQ(scaled_pixels(360, 1e30f), INT32_MAX);
  EXPECT_EQ(scaled_pixels(10, 2.99f), 29);
}

TEST(BadgeLineWeight, OnlyTheTitleOfSeveralLinesIsSemibold) {
  EXPECT_EQ(line_weight(0, 1), platform::FontWeight::Normal);
  EXPECT_EQ(line_weight(0, 2), platform::FontWeight::Semibold);
  EXPECT_EQ(line_weight(1, 2), platform::FontWeight::Normal);
}

struct PlaceCase {
  const char* name;
  std::uint32_t dpi;
  std::vector<TextExtent> lines;
  std::optional<Rect> anchor;
  Rect work_area;
  Rect expected;
};

TEST(BadgePlacement, Table) {
  const Rect full_hd{0, 0, 1920, 1040};
  const PlaceCase cases[] = {
      // W = 2*10 + 48, H = 16 + 2*6; below the caret, right edges meeting.
      {"below the caret", 96, {{48, 16}}, Rect{500, 300, 501, 318}, full_hd, {433, 324, 501, 352}},
      // The same badge at 144 dpi: padding 15 and 9.
      {"below the caret at 144 dpi", 144, {{72, 24}}, Rect{500, 300, 501, 318}, full_hd,
       {399, 327, 501, 369}},
      // Two lines: the gap sits between them only.
      {"two lines", 96, {{56, 16}, {60, 16}}, Rect{500, 300, 501, 318}, full_hd,
       {421, 324, 501, 370}},
      {"two lines at 144 dpi", 144, {{84, 24}, {90, 24}}, Rect{500, 300, 501, 318}, full_hd,
       {381, 327, 501, 396}},
      // A zero-width caret is treated as one pixel wide.
      {"zero-width caret", 96, {{48, 16}}, Rect{500, 300, 500, 318}, full_hd, {433, 324, 501, 352}},
      // An element wider than the badge: right edges meet.
      {"element rectangle", 96, {{48, 16}}, Rect{200, 400, 700, 430}, full_hd,
       {632, 436, 700, 464}},
      // Near the bottom the badge goes above the caret: 1036 + 6 + 28 > 1040 - 8.
      {"above the caret near the bottom", 96, {{48, 16}}, Rect{800, 1020, 801, 1036}, full_hd,
       {733, 986, 801, 1014}},
      // Exactly fitting below: 1004 + 28 = 1032 = 1040 - 8.
      {"just fits below", 96, {{48, 16}}, Rect{800, 980, 801, 998}, full_hd,
       {733, 1004, 801, 1032}},
      {"one pixel too low", 96, {{48, 16}}, Rect{800, 981, 801, 999}, full_hd,
       {733, 947, 801, 975}},
      // Near the left edge it is pushed right to the margin: 8, or 12 at 144 dpi.
      {"pushed right near the left edge", 96, {{48, 16}}, Rect{10, 300, 11, 318}, full_hd,
       {8, 324, 76, 352}},
      {"pushed right at 144 dpi", 144, {{72, 24}}, Rect{10, 300, 11, 318}, full_hd,
       {12, 327, 114, 369}},
      {"pulled left near the right edge", 96, {{48, 16}}, Rect{1919, 300, 1925, 318}, full_hd,
       {1844, 324, 1912, 352}},
      {"anchor above the screen", 96, {{48, 16}}, Rect{500, -60, 501, -40}, full_hd,
       {433, 8, 501, 36}},
      // No anchor: centred at the top, two margins down.
      {"no anchor", 96, {{48, 16}}, std::nullopt, full_hd, {926, 16, 994, 44}},
      {"no anchor at 144 dpi", 144, {{72, 24}}, std::nullopt, full_hd, {909, 24, 1011, 66}},
      // Centring divides toward zero on a monitor left of the origin.
      {"no anchor, negative work area", 96, {{47, 16}}, std::nullopt, Rect{-1921, 0, -1, 1040},
       {-994, 16, -927, 44}},
      // A badge larger than the work area keeps its top-left margin.
      {"larger than the work area", 96, {{900, 500}}, Rect{50, 50, 51, 60}, Rect{0, 0, 800, 400},
       {8, 8, 928, 520}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BadgeMetrics metrics = metrics_for_scale(scale_for_dpi(c.dpi));
    EXPECT_EQ(place_badge(c.lines, metrics, c.anchor, c.work_area), c.expected);
  }
}

TEST(BadgePlacement, ExtremeAnchorsStayInsideTheWorkArea) {
  const BadgeMetrics metrics = metrics_for_scale(1.0f);
  const Rect work{0, 0, 1920, 1040};
  const Rect far{INT32_MAX - 1, INT32_MAX - 1, INT32_MAX, INT32_MAX};
  const Rect placed = place_badge({{48, 16}}, metrics, far, work);
  EXPECT_EQ(placed, (Rect{1844, 1004, 1912, 1032}));
  const Rect negative{INT32_MIN, INT32_MIN, INT32_MIN + 1, INT32_MIN + 1};
  EXPECT_EQ(place_badge({{48, 16}}, metrics, negative, work), (Rect{8, 8, 76, 36}));
}

}  // namespace
}  // namespace quorvel::badge

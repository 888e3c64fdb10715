// The badge as drawn on the fake desktop: its numbers at 96 and 144 dpi, its lines, tone
// and timer, and a second badge replacing the first.

#include <gtest/gtest.h>

#include "badge/badge_presenter.h"
#include "badge/show_badge.h"
#include "platform/fake/fake_badge_window.h"
#include "platform/fake/fake_monitors.h"

namespace quorvel::badge {
namespace {

using platform::FontWeight;
using platform::Rect;
using platform::Rgb;
using platform::fake::FakeBadgeWindow;
using platform::fake::FakeMonitor;
using platform::fake::FakeMonitors;

// Joins the real show_badge and presenter to a fake window and fake monitors. Drawing happens
// inside show, so a test can read window.record() right after it without waiting.
class BadgePresenterTest : public ::testing::Test {
 protected:
  // Replaces the whole monitor list with one default monitor, so only the scale differs between
  // calls.
  void use_dpi(std::uint32_t dpi) {
    FakeMonitor monitor;
    monitor.dpi = dpi;
    monitors.set_monitors({monitor});
  }
  // What show_badge does, with a fixed anchor and the presenter run in place.
  void show(std::string_view text, std::string_view tone, std::optional<Rect> anchor) {
    // The anchor function ignores the wait it is given, and the hand-over calls the presenter
    // directly instead of passing the request to another thread.
    show_badge(
        text, tone, [anchor](std::chrono::milliseconds) { return anchor; },
        [this](BadgeRequest request) { presenter.show(request); });
  }

  FakeMonitors monitors;
  FakeBadgeWindow window;
  // Built from the window and the monitors, so both must stay declared above it.
  BadgePresenter presenter{window, monitors};
};

// The badge hangs from the caret's bottom right corner: at 96 dpi it ends at x = 501 and starts at
// y = 318 + 6 = 324.
const Rect kCaret{500, 300, 501, 318};

struct GeometryCase {
  const char* name;
  std::uint32_t dpi;
  const char* text;
  Rect bounds;
  std::int32_t corner, font, padding_x, padding_top, gap, wrap;
  // One weight per expected line, so its size is also the expected number of lines.
  std::vector<FontWeight> weights;
};

TEST_F(BadgePresenterTest, GeometryAtNinetySixAndOneHundredFortyFourDpi) {
  // Width is the widest line plus the side padding twice; height is the rows, the gaps between
  // them and the top padding twice. One line at 96 dpi gives 48 + 20 = 68 by 16 + 12 = 28, so the
  // left edge is 501 - 68 = 433. Two lines at 144 dpi give 90 + 30 = 120 by 24 + 3 + 24 + 18 = 69.
  const GeometryCase cases[] = {
      // "Inserted": 8 characters of 6 px at 12 px, 16 px high.
      {"one line, 96 dpi", 96, "Inserted", {433, 324, 501, 352}, 16, 12, 10, 6, 2, 340,
       {FontWeight::Normal}},
      // At 18 px the characters are 9 px and the row 24 px.
      {"one line, 144 dpi", 144, "Inserted", {399, 327, 501, 369}, 24, 18, 15, 9, 3, 510,
       {FontWeight::Normal}},
      // The title (7 px a character) is semibold; widest line 10 * 6 = 60.
      {"two lines, 96 dpi", 96, "Inserted\nSubjective", {421, 324, 501, 370}, 16, 12, 10, 6, 2,
       340, {FontWeight::Semibold, FontWeight::Normal}},
      {"two lines, 144 dpi", 144, "Inserted\nSubjective", {381, 327, 501, 396}, 24, 18, 15, 9, 3,
       510, {FontWeight::Semibold, FontWeight::Normal}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    use_dpi(c.dpi);
    show(c.text, "success", kCaret);
    const auto record = window.record();
    EXPECT_EQ(record.bounds, c.bounds);
    // The region starts at the window's own corner, not at its place on the screen, and reaches
    // one pixel past the size: 69 by 29 for a badge of 68 by 28.
    EXPECT_EQ(record.region, (Rect{0, 0, c.bounds.width() + 1, c.bounds.height() + 1}));
    EXPECT_EQ(record.corner, c.corner);
    EXPECT_EQ(record.content.font_height, c.font);
    EXPECT_EQ(record.content.padding_x, c.padding_x);
    EXPECT_EQ(record.content.padding_top, c.padding_top);
    EXPECT_EQ(record.content.line_gap, c.gap);
    ASSERT_EQ(record.content.lines.size(), c.weights.size());
    for (std::size_t i = 0; i < c.weights.size(); ++i) {
      EXPECT_EQ(record.content.lines[i].weight, c.weights[i]);
      EXPECT_EQ(record.measurements.back().wrap_width, c.wrap);
    }
  }
}

TEST_F(BadgePresenterTest, LongLineWrapsWithinTheMaximumWidthAndGrowsInHeight) {
  // Twelve 9-letter words: five fit in 340 px (294 px), so three rows.
  std::string text;
  // Five words and their four spaces are 49 characters, or 294 px; a sixth word would make 59 * 6
  // = 354 px.
  for (int i = 0; i < 12; ++i) text += (i ? " " : "") + std::string("abcdefghi");
  show(text, "warning", kCaret);
  const auto record = window.record();
  EXPECT_EQ(record.measurements.back().wrap_width, 340);
  // The badge shrinks to its widest row instead of filling the 340 px it may use.
  EXPECT_EQ(record.bounds.width(), 20 + 294);
  EXPECT_EQ(record.bounds.height(), 3 * 16 + 12);
}

TEST_F(BadgePresenterTest, LinesSplitAtLineFeedsOnly) {
  // The carriage return stays part of the title, and the final line feed opens an empty third
  // line.
  show("Copied\r\nPress Ctrl+V\n", "warning", std::nullopt);
  const auto lines = window.record().content.lines;
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (platform::BadgeLine{"Copied\r", FontWeight::Semibold}));
  EXPECT_EQ(lines[1], (platform::BadgeLine{"Press Ctrl+V", FontWeight::Normal}));
  EXPECT_EQ(lines[2], (platform::BadgeLine{"", FontWeight::Normal}));
}

TEST_F(BadgePresenterTest, AboveTheCaretNearTheBottomAndPushedRightNearTheLeftEdge) {
  // Below this caret the badge would span 1042 to 1070. It goes above instead, ending 6 px over
  // the caret's top: 1020 - 6 = 1014, and 1014 - 28 = 986.
  show("Inserted", "success", Rect{800, 1020, 801, 1036});
  EXPECT_EQ(window.record().bounds, (Rect{733, 986, 801, 1014}));
  // Ending at the caret's right edge would put the left side at 4 - 68 = -64, so the badge moves
  // right to the margin: 8 px, or 12 px at 144 dpi.
  show("Inserted", "success", Rect{3, 300, 4, 318});
  EXPECT_EQ(window.record().bounds.left, 8);
  use_dpi(144);
  show("Inserted", "success", Rect{3, 300, 4, 318});
  EXPECT_EQ(window.record().bounds.left, 12);
}

TEST_F(BadgePresenterTest, WithoutAnAnchorCentredAtTheTopOfTheMonitorNearestTheOrigin) {
  FakeMonitor left_of_origin;
  left_of_origin.rect = Rect{-1280, 0, 0, 1024};
  left_of_origin.dpi = 144;
  FakeMonitor primary;  // holds the origin
  // The monitor holding the origin is listed second, so taking the first in the list would fail
  // here. Its own 96 dpi gives the 68 px width, centred on x = 960.
  monitors.set_monitors({left_of_origin, primary});
  show("Inserted", "success", std::nullopt);
  EXPECT_EQ(window.record().bounds, (Rect{926, 16, 994, 44}));
}

TEST_F(BadgePresenterTest, TheAnchorPicksItsOwnMonitorAndScale) {
  FakeMonitor primary;
  FakeMonitor right;
  right.rect = Rect{1920, 0, 3840, 1080};
  right.dpi = 144;
  monitors.set_monitors({primary, right});
  // The second monitor's 144 dpi must set the size: 102 px wide, from 2501 - 102 = 2399, and 9 px
  // below the caret.
  show("Inserted", "success", Rect{2500, 300, 2501, 318});
  EXPECT_EQ(window.record().bounds, (Rect{2399, 327, 2501, 369}));
}

struct ToneCase {
  const char* tone;
  Rgb fill;
  std::uint32_t ms;
};

TEST_F(BadgePresenterTest, ToneByExactTextGivesColourAndDisplayTime) {
  const Rgb teal{42, 127, 120}, amber{178, 106, 0}, red{198, 40, 40};
  // Matching is case-sensitive, and whatever matches no tone, the empty text included, is drawn as
  // a warning.
  const ToneCase cases[] = {
      {"success", teal, 2500}, {"warning", amber, 4000}, {"error", red, 4000},
      {"Success", amber, 4000}, {"ERROR", amber, 4000}, {"", amber, 4000},
      {"notice", amber, 4000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tone);
    show("Inserted", c.tone, kCaret);
    const auto record = window.record();
    EXPECT_EQ(record.content.fill, c.fill);
    EXPECT_TRUE(record.timer_running);
    EXPECT_EQ(record.timer_ms, c.ms);
  }
}

TEST_F(BadgePresenterTest, TheBadgeHidesWhenItsTimeEnds) {
  show("Inserted", "success", kCaret);
  window.elapse(2499);
  EXPECT_TRUE(window.record().visible);
  window.elapse(1);
  const auto record = window.record();
  EXPECT_FALSE(record.visible);
  EXPECT_FALSE(record.timer_running);
}

TEST_F(BadgePresenterTest, ASecondBadgeReplacesTheFirstWithItsOwnFullTime) {
  show("Inserted", "success", kCaret);
  window.elapse(1000);
  show("Copied\nPress Ctrl+V", "warning", Rect{700, 500, 701, 518});
  auto record = window.record();
  EXPECT_EQ(record.shows, 2);
  EXPECT_EQ(record.content.lines.front().text, "Copied");
  EXPECT_EQ(record.timer_remaining, 4000u);
  // The second badge started at 1000 ms, so this is 4999 ms in all, while the first would have
  // ended at 2500 ms. A timer left over from the first would have hidden the badge by now.
  window.elapse(3999);  // long past the first badge's end
  EXPECT_TRUE(window.record().visible);
  window.elapse(1);
  record = window.record();
  EXPECT_FALSE(record.visible);
  // Both badges use the same window; hiding it does not lead to a new one.
  EXPECT_EQ(record.creations, 1);
  EXPECT_EQ(record.opacity, 242);
}

TEST_F(BadgePresenterTest, AWindowThatCannotBeCreatedDropsTheBadgeAndTheNextTriesAgain) {
  window.set_creation_fails(true);
  show("Inserted", "success", kCaret);
  auto record = window.record();
  EXPECT_EQ(record.shows, 0);
  EXPECT_FALSE(record.timer_running);
  // Creation comes before measuring, so a failure leaves no measurement and no timer behind.
  EXPECT_TRUE(record.measurements.empty());
  window.set_creation_fails(false);
  show("Inserted", "success", kCaret);
  record = window.record();
  EXPECT_EQ(record.failed_creations, 1);
  EXPECT_EQ(record.creations, 1);
  EXPECT_TRUE(record.visible);
}

}  // namespace
}  // namespace quorvel::badge

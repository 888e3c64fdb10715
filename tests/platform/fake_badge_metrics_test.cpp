// The fake desktop's badge text metric, as documented in src/platform/fake/README.md.

#include <gtest/gtest.h>

#include "platform/fake/fake_badge_window.h"

namespace quorvel::platform::fake {
namespace {

struct MetricCase {
  const char* name;
  const char* text;
  std::int32_t wrap;
  std::int32_t font;
  FontWeight weight;
  TextExtent expected;
};

TEST(FakeBadgeMetric, WidthPerCharacterAndRowHeightScaleWithTheFont) {
  const MetricCase cases[] = {
      {"normal at 12 px", "Inserted", 340, 12, FontWeight::Normal, {48, 16}},
      {"semibold at 12 px", "Inserted", 340, 12, FontWeight::Semibold, {56, 16}},
      {"normal at 18 px", "Inserted", 510, 18, FontWeight::Normal, {72, 24}},
      // 7 * 18 / 12 = 10.5 a character: a row of 3 is 31.5, rounded up over the row.
      {"semibold at 18 px rounds up per row", "abc", 510, 18, FontWeight::Semibold, {32, 24}},
      {"characters, not bytes", "\xC3\xA9t\xC3\xA9", 340, 12, FontWeight::Normal, {18, 16}},
      {"empty line is one row", "", 340, 12, FontWeight::Normal, {0, 16}},
      // "aaaa bbbb cccc" wraps at 60 px: "aaaa bbbb" is 54, adding " cccc" would be 84.
      {"wraps at spaces", "aaaa bbbb cccc", 60, 12, FontWeight::Normal, {54, 32}},
      {"a long word stays whole", "abcdefghijkl xy", 30, 12, FontWeight::Normal, {72, 32}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fake_text_extent(c.text, c.wrap, c.font, c.weight), c.expected);
  }
}

TEST(FakeBadgeWindow, TheTimerFiresEachPeriodUntilKilled) {
  FakeBadgeWindow window;
  int fired = 0;
  window.set_timer_handler([&] { ++fired; });
  ASSERT_TRUE(window.ensure_created(242));
  window.restart_timer(100);
  window.elapse(250);
  EXPECT_EQ(fired, 2);
  EXPECT_EQ(window.record().timer_remaining, 50u);
  window.kill_timer();
  window.elapse(1000);
  EXPECT_EQ(fired, 2);
}

}  // namespace
}  // namespace quorvel::platform::fake

/*
 * Checks how read_back() waits for a pasted text to show up: it polls every 25 ms until the text
 * differs from the one before the paste, then reads once more and returns what it has. The clock
 * and the scripted field share one time, which advances when read_back() sleeps, so no test really
 * waits. The field logs the moment of each read, and the tests compare that log as well as the
 * returned text. Moments are absolute clock values, so scripts written relative to the paste must
 * have the paste time added first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "verify/field_reader.h"

namespace quorvel::verify {
namespace {

// Time moves only when the code under test sleeps.
class SteppingClock : public platform::Clock {
 public:
  std::uint64_t now_ms() override { return now; }
  void sleep_ms(std::uint32_t ms) override { now += ms; }
  std::int64_t wall_time_ms() override { return 0; }
  // Starts away from zero, so a moment after the paste cannot be mistaken for a clock value.
  std::uint64_t now = 5000;
};

// A field whose text is given per moment: the latest entry at or before now is read;
// moments listed in `unreadable` read as unreadable.
struct ScriptedField {
  // The same clock that is passed to read_back(); it must outlive the field.
  SteppingClock& clock;
  // Must be in ascending order of time, because read() lets the last matching entry win. Of two
  // entries for the same moment the later one counts.
  std::vector<std::pair<std::uint64_t, std::u16string>> texts;
  std::vector<std::uint64_t> unreadable;
  std::vector<std::uint64_t> reads;

  // Logs the moment before deciding the outcome, so unreadable polls appear in `reads` too. An
  // unreadable moment must match the clock exactly to take effect. Before the first entry the
  // field reads as empty, not as unreadable.
  MaybeReading read() {
    reads.push_back(clock.now);
    for (std::uint64_t at : unreadable) {
      if (at == clock.now) return std::nullopt;
    }
    std::u16string text;
    for (const auto& [at, t] : texts) {
      if (at <= clock.now) text = t;
    }
    return FieldReading{text, std::nullopt};
  }
};

TEST(ReadBackTest, PollsUntilTheFieldChangesThenSettlesOnce) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint64_t, std::u16string>> texts;  // moments after the paste
    std::vector<std::uint64_t> unreadable;                         // moments after the paste
    std::u16string after;
    std::vector<std::uint64_t> reads;  // moments after the paste
  };
  // In the slow row the text changes at 110, between two polls: the poll at 125 is the first to
  // see it and the settle read follows at 150. In the last row 24 polls of 25 ms fill the 600 ms,
  // and the read at 600 is the last.
  const Case cases[] = {
      {"fast field: change at the first poll, settle read sees the rest",
       {{0, u"ab"}, {25, u"abX"}, {50, u"abXY"}}, {}, u"abXY", {25, 50}},
      {"slow field: change after 100 ms", {{0, u"ab"}, {110, u"abX"}}, {}, u"abX", {25, 50, 75, 100, 125, 150}},
      {"settle read unreadable keeps the first differing text", {{0, u"ab"}, {25, u"abX"}}, {50}, u"abX", {25, 50}},
      {"unreadable polls are skipped", {{0, u"ab"}, {0, u"abX"}}, {25, 50}, u"abX", {25, 50, 75, 100}},
      {"nothing changes: the before text after 600 ms", {{0, u"ab"}}, {},
       u"ab", {25, 50, 75, 100, 125, 150, 175, 200, 225, 250, 275, 300, 325, 350, 375, 400, 425, 450, 475,
               500, 525, 550, 575, 600}},
  };
  for (const auto& c : cases) {
    SteppingClock clock;
    const std::uint64_t paste_at = clock.now;
    ScriptedField field{clock, {}, {}, {}};
    for (const auto& [at, text] : c.texts) field.texts.emplace_back(paste_at + at, text);
    for (std::uint64_t at : c.unreadable) field.unreadable.push_back(paste_at + at);
    const std::u16string after = read_back(clock, [&] { return field.read(); }, u"ab", paste_at);
    EXPECT_EQ(after, c.after) << c.what;
    std::vector<std::uint64_t> reads;
    for (std::uint64_t at : field.reads) reads.push_back(at - paste_at);
    EXPECT_EQ(reads, c.reads) << c.what;
  }
}

// A wait begun inside the window is finished: at 590 ms there is still time, so one read follows
// at 615. At exactly 600 ms the window is over, and the before text comes back without a single
// read.
TEST(ReadBackTest, CountsTheWindowFromThePasteNotFromTheCall) {
  SteppingClock clock;
  const std::uint64_t paste_at = clock.now;
  clock.now += 590;  // the caller already spent 590 ms since the paste
  ScriptedField field{clock, {{0, u"ab"}}, {}, {}};
  EXPECT_EQ(read_back(clock, [&] { return field.read(); }, u"ab", paste_at), u"ab");
  EXPECT_EQ(field.reads, (std::vector<std::uint64_t>{paste_at + 615}));

  clock.now = paste_at + 600;
  field.reads.clear();
  EXPECT_EQ(read_back(clock, [&] { return field.read(); }, u"ab", paste_at), u"ab");
  EXPECT_TRUE(field.reads.empty());
}

TEST(ReadBackTest, ComparesRawTextsSoALineBreakRewriteCountsAsAChange) {
  SteppingClock clock;
  const std::uint64_t paste_at = clock.now;
  // These moments are absolute and both lie before the clock's start, so the very first poll
  // already sees the rewritten line break.
  ScriptedField field{clock, {{0, u"a\r\nb"}, {25, u"a\nb"}}, {}, {}};
  EXPECT_EQ(read_back(clock, [&] { return field.read(); }, u"a\r\nb", paste_at), u"a\nb");
}

}  // namespace
}  // namespace quorvel::verify

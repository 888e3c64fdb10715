// The clipboard service on the fake desktop: placing with the history markers, opening with
// retries, clearing only what is still ours, writing back, and the 120-second clearing.

#include "insert/clipboard_service.h"

#include <gtest/gtest.h>

#include "common/clipboard_text.h"
#include "insert/fake_desk.h"

namespace quorvel::insert {
namespace {

using platform::fake::ClipboardRecord;
using testing_support::eventually;
using testing_support::fake_desk;

// The starting scene holds text that the service did not place, so clearing or overwriting it by
// mistake would show.
const char* const kUserClipboard = R"({
  "clipboard": {"sequence": 7, "formats": [{"format": "CF_UNICODETEXT", "text": "the user's text"}]}
})";

// Joins the fake desktop and the service under test. The service is built from the fake's
// clipboard and clock, so fake has to be declared first; it is then also destroyed last.
struct Desk {
  explicit Desk(const std::string& scene = kUserClipboard)
      : fake(fake_desk(scene)), service(*fake.platform->clipboard, *fake.platform->clock) {}
  platform::fake::FakeDesktopPlatform fake;
  ClipboardService service;

  void user_copies(const std::string& text) {
    // Acts as another program, so the clipboard's sequence moves on and no longer equals the
    // service's mark.
    fake.desktop->other_program_sets_clipboard({{platform::kCfUnicodeText, clipboard_text::encode(utf8::to_utf16(text))}});
  }
  // Moves time once the timer thread is parked on its deadline.
  void pass_ms(std::uint64_t ms) {
    // The clearing runs on its own thread. Advancing before that thread waits on the clock would
    // make the test depend on timing. A failed assertion here leaves only this helper, not the
    // calling test.
    ASSERT_TRUE(eventually([&] { return fake.clock->waiters() == 1; }));
    fake.clock->advance(ms);
  }
  bool cleared_count_reaches(std::size_t remaining) {
    // Polls because the timer thread finishes at its own pace after the clock has moved. The
    // argument is the number of clearings still pending, not the number done.
    return eventually([&] { return service.pending_clearings() == remaining; });
  }
};

TEST(ClipboardServiceTest, PlacedTextCarriesTheHistoryMarkersFirstAndBecomesOurs) {
  Desk desk;
  const auto sequence = desk.service.place_text(u"Bella: ear \U0001F436");
  ASSERT_TRUE(sequence.has_value());
  EXPECT_EQ(*sequence, desk.fake.desktop->clipboard_sequence());
  EXPECT_EQ(desk.service.own_mark(), *sequence);

  platform::Clipboard& clipboard = *desk.fake.platform->clipboard;
  // Built by count because a literal made of zero characters would end at the first one and give
  // an empty string.
  const std::string zero(4, '\0');
  // The order matters: the three markers come before the text, so the text is never on the
  // clipboard without them. The same list is compared with the writes as they happened and with
  // the final contents.
  const std::vector<platform::ClipboardEntry> expected = {
      {clipboard.register_format("ExcludeClipboardContentFromMonitorProcessing"), zero},
      {clipboard.register_format("CanIncludeInClipboardHistory"), zero},
      {clipboard.register_format("CanUploadToCloudClipboard"), zero},
      {platform::kCfUnicodeText, clipboard_text::encode(u"Bella: ear \U0001F436")},
  };
  std::vector<platform::ClipboardEntry> writes;
  for (const auto& record : desk.fake.desktop->program_clipboard_writes()) writes.push_back({record.format, record.bytes});
  EXPECT_EQ(writes, expected);
  EXPECT_EQ(desk.fake.desktop->clipboard_entries(), expected);
  EXPECT_FALSE(desk.fake.desktop->clipboard_held_by_program()) << "closed after placing";
}

TEST(ClipboardServiceTest, EmptyTextIsPlacedAsAnEmptyUnicodeText) {
  Desk desk;
  EXPECT_TRUE(desk.service.copy_text(u""));
  // An empty text differs from no text: a cleared clipboard would have no entry, while here the
  // entry exists with nothing in it.
  EXPECT_EQ(desk.fake.desktop->clipboard_text(), std::optional<std::string>(""));
}

TEST(ClipboardServiceTest, OpeningRetriesTwentyTimesTenMillisecondsApart) {
  struct Case {
    const char* what;
    std::uint64_t held_until;
    bool opens;
    std::uint64_t elapsed;
    int refused;
  };
  // Attempts fall at 0, 10, 20 ms and so on up to 190. A release at 95 ms means refusals at 0 to
  // 90, ten in all, and success at 100. Held for 250 ms, all twenty are refused, and the sleep
  // after the last one brings the elapsed time to 200.
  const Case cases[] = {
      {"free at once", 0, true, 0, 0},
      {"released after 95 ms: the tenth retry gets it", 95, true, 100, 10},
      {"released at 190 ms: the twentieth attempt gets it", 190, true, 190, 19},
      {"held 250 ms: gives up after twenty attempts and twenty sleeps", 250, false, 200, 20},
  };
  for (const auto& c : cases) {
    Desk desk;
    if (c.held_until > 0) {
      desk.fake.desktop->other_program_holds_clipboard(true);
      // A plain pointer: the clock keeps a release that never comes due, and a shared one
      // would keep the desktop and its clock alive past the test.
      desk.fake.clock->schedule(c.held_until,
                                [d = desk.fake.desktop.get()] { d->other_program_holds_clipboard(false); });
    }
    EXPECT_EQ(desk.service.open(), c.opens) << c.what;
    // Closed only after a successful open, since a refused one leaves nothing to close.
    if (c.opens) desk.service.close();
    EXPECT_EQ(desk.fake.desktop->elapsed_ms(), c.elapsed) << c.what;
    int refused = 0;
    for (const auto& record : desk.fake.desktop->clipboard_log()) {
      if (record.action == ClipboardRecord::Action::OpenRefused) ++refused;
    }
    EXPECT_EQ(refused, c.refused) << c.what;
  }
}

TEST(ClipboardServiceTest, ClearsOnlyWhatIsStillOurs) {
  {
    Desk desk;
    ASSERT_TRUE(desk.service.copy_text(u"note"));
    desk.service.clear_own_text();
    EXPECT_TRUE(desk.fake.desktop->clipboard_entries().empty());
    EXPECT_EQ(desk.service.own_mark(), 0u);
  }
  {
    Desk desk;
    ASSERT_TRUE(desk.service.copy_text(u"note"));
    // The new copy changes the sequence, so the service's mark no longer matches and the clearing
    // must leave the text alone.
    desk.user_copies("mine");
    desk.service.clear_own_text();
    EXPECT_EQ(desk.fake.desktop->clipboard_text(), std::optional<std::string>("mine"));
  }
  {
    Desk desk;  // never placed anything: the mark is 0, nothing happens
    const std::uint32_t before = desk.fake.desktop->clipboard_sequence();
    desk.service.clear_own_text();
    EXPECT_EQ(desk.fake.desktop->clipboard_sequence(), before);
    EXPECT_TRUE(desk.fake.desktop->clipboard_log().empty()) << "not even opened";
  }
}

TEST(ClipboardServiceTest, WriteBackHonoursTheSequenceCheck) {
  Desk desk;
  // Two formats, one of them raw bytes rather than text, show that write_back restores every entry
  // in order and unchanged.
  const ClipboardSnapshot snapshot = {{platform::kCfUnicodeText, clipboard_text::encode(u"saved")},
                                      {platform::kCfDibV5, std::string(40, 'b')}};
  const auto placed = desk.service.place_text(u"note");
  ASSERT_TRUE(placed);
  desk.user_copies("newer");
  // The expected sequence is the one from place_text, but the user has copied since, so the write
  // is refused and the newer text survives.
  EXPECT_FALSE(desk.service.write_back(snapshot, *placed));
  EXPECT_EQ(desk.fake.desktop->clipboard_text(), std::optional<std::string>("newer"));

  // Without an expected sequence the check is skipped and the newer text is replaced.
  EXPECT_TRUE(desk.service.write_back(snapshot, std::nullopt));
  EXPECT_EQ(desk.fake.desktop->clipboard_entries(),
            (std::vector<platform::ClipboardEntry>{{snapshot[0].format, snapshot[0].bytes},
                                                         {snapshot[1].format, snapshot[1].bytes}}));
  // Restored content belongs to the user, so the mark returns to 0 and a later clear_own_text will
  // not remove it.
  EXPECT_EQ(desk.service.own_mark(), 0u);
}

TEST(ClipboardServiceTest, KeptTextIsClearedAfterTwoMinutesUnlessReplaced) {
  {
    Desk desk;
    ASSERT_TRUE(desk.service.copy_text(u"note"));
    // Stops one millisecond short of the deadline; the single step after it shows that the
    // clearing happens at 120,000 ms and not before.
    desk.pass_ms(119'999);
    EXPECT_EQ(desk.fake.desktop->clipboard_text(), std::optional<std::string>("note"));
    desk.fake.clock->advance(1);
    ASSERT_TRUE(desk.cleared_count_reaches(0));
    EXPECT_TRUE(desk.fake.desktop->clipboard_entries().empty());
    EXPECT_EQ(desk.service.own_mark(), 0u);
  }
  {
    Desk desk;
    ASSERT_TRUE(desk.service.copy_text(u"note"));
    desk.user_copies("the user's later copy");
    desk.pass_ms(120'000);
    // The clearing still falls due and leaves the pending list, although it finds a foreign text
    // and removes nothing.
    ASSERT_TRUE(desk.cleared_count_reaches(0));
    EXPECT_EQ(desk.fake.desktop->clipboard_text(), std::optional<std::string>("the user's later copy"));
  }
  {
    // Another program holds the clipboard as the clearing falls due and copies while the
    // clearing retries to open it: the sequence still matched before opening, not after.
    Desk desk(R"({
      "clipboard": {"sequence": 7, "formats": [{"format": "CF_UNICODETEXT", "text": "the user's text"}]},
      "timeline": [
        {"at": 119000, "do": "holdClipboard", "until": 120050},
        {"at": 120020, "do": "setClipboard", "formats": [{"format": "CF_UNICODETEXT", "text": "copied while busy"}]}
      ]
    })");
    ASSERT_TRUE(desk.service.copy_text(u"note"));
    // The clearing comes due at 120,000 while the clipboard is held until 120,050. Retrying every
    // 10 ms gets it open at the release, well within twenty attempts, but the copy at 120,020 has
    // already changed the sequence. Checking only before opening would erase that copy.
    desk.pass_ms(120'000);
    ASSERT_TRUE(desk.cleared_count_reaches(0));
    EXPECT_EQ(desk.fake.desktop->clipboard_text(), std::optional<std::string>("copied while busy"));
    EXPECT_GE(desk.fake.desktop->elapsed_ms(), 120'050u) << "the clearing got the clipboard only once released";
  }
}

TEST(ClipboardServiceTest, EachKeptTextHasItsOwnDeadline) {
  Desk desk;
  ASSERT_TRUE(desk.service.copy_text(u"first"));
  desk.pass_ms(60'000);
  ASSERT_TRUE(desk.service.copy_text(u"second"));
  // The second text was placed at 60,000 and is due at 180,000. At 120,000 only the first clearing
  // leaves the list, and its older sequence does not match the second text. One waiter on the
  // clock is expected even with two clearings pending.
  desk.pass_ms(60'000);  // the first text's deadline: it is gone already, nothing happens
  ASSERT_TRUE(desk.cleared_count_reaches(1));
  EXPECT_EQ(desk.fake.desktop->clipboard_text(), std::optional<std::string>("second"));
  desk.pass_ms(59'999);
  EXPECT_EQ(desk.fake.desktop->clipboard_text(), std::optional<std::string>("second"));
  desk.fake.clock->advance(1);
  ASSERT_TRUE(desk.cleared_count_reaches(0));
  EXPECT_TRUE(desk.fake.desktop->clipboard_entries().empty());
}

TEST(ClipboardServiceTest, StoppingDropsPendingClearingsAtOnce) {
  Desk desk;
  ASSERT_TRUE(desk.service.copy_text(u"note"));
  // Makes sure the thread is really waiting on its deadline, so that stopping has to wake it.
  ASSERT_TRUE(eventually([&] { return desk.fake.clock->waiters() == 1; }));
  desk.service.stop_clearing();  // returns without waiting two minutes
  // Read directly without polling: by the time stop_clearing returns, the thread must already have
  // left its wait.
  EXPECT_EQ(desk.fake.clock->waiters(), 0);
  EXPECT_EQ(desk.service.pending_clearings(), 0u);
  // Passing the old deadline shows that the dropped clearing does not run later; the text stays on
  // the clipboard.
  desk.fake.clock->advance(120'000);
  EXPECT_EQ(desk.fake.desktop->clipboard_text(), std::optional<std::string>("note"));
}

}  // namespace
}  // namespace quorvel::insert

// The clipboard and keyboard steps of a paste on the fake desktop: what of the user's
// clipboard is saved, placing, the release-key wait, Ctrl+V, and the three finishes.

#include "insert/paste_steps.h"

#include <gtest/gtest.h>

#include "common/clipboard_text.h"
#include "insert/clipboard_snapshot.h"
#include "insert/fake_desk.h"

namespace quorvel::insert {
namespace {

using platform::ClipboardEntry;
using testing_support::eventually;
using testing_support::fake_desk;

// Calls the separate steps of a paste directly, without the worker or the command registry, on
// desktops described by inline JSON. `snapshot_and_place` saves the user's content, puts the text
// on the clipboard and returns a Placement; its snapshot and sequence number are then handed to a
// finish, which uses the number to tell whether the clipboard still holds the program's text. The
// ClipboardService carries the state between these steps: the mark of the program's own content
// and the clearings still due. The key wait and Ctrl+V are tested apart from it.
constexpr std::size_t kMiB = 1024 * 1024;

// `formats` is the inside of the JSON array: objects joined by commas, without the brackets.
std::string clipboard_scene(const std::string& formats) {
  return R"({"clipboard": {"sequence": 7, "formats": [)" + formats + "]}}";
}

std::vector<ClipboardEntry> as_entries(const ClipboardSnapshot& snapshot) {
  std::vector<ClipboardEntry> out;
  for (const auto& e : snapshot) out.push_back({e.format, e.bytes});
  return out;
}

// Passes everything to the fake clipboard, but can refuse a run of opens after the first few or
// refuse the next Unicode texts, to stage a placing that fails halfway.
class FlakyClipboard : public platform::Clipboard {
 public:
  explicit FlakyClipboard(platform::Clipboard& real) : real_(real) {}
  // Counted down first; refusals start once it reaches 0. With 1 here and 3 in `open_refusals`,
  // the first open passes, the next three fail and the fifth passes again. The large default means
  // no refusal unless a test asks for one.
  int opens_before_refusals = 1'000'000;
  int open_refusals = 0;
  int unicode_text_refusals = 0;

  bool open(platform::WindowHandle owner) override {
    if (opens_before_refusals > 0) {
      --opens_before_refusals;
    } else if (open_refusals > 0) {
      --open_refusals;
      return false;
    }
    return real_.open(owner);
  }
  bool close() override { return real_.close(); }
  bool empty() override { return real_.empty(); }
  std::uint32_t sequence_number() override { return real_.sequence_number(); }
  bool is_format_available(platform::ClipboardFormat f) override { return real_.is_format_available(f); }
  std::optional<std::size_t> data_size(platform::ClipboardFormat f) override { return real_.data_size(f); }
  std::optional<std::string> get_data(platform::ClipboardFormat f) override { return real_.get_data(f); }
  // A refused text does not reach the real clipboard, which stays as it was. Other formats pass,
  // and so does Unicode text once the counter is used up.
  bool set_data(platform::ClipboardFormat f, std::string_view bytes) override {
    if (unicode_text_refusals > 0 && f == platform::kCfUnicodeText) {
      --unicode_text_refusals;
      return false;
    }
    return real_.set_data(f, bytes);
  }
  platform::ClipboardFormat register_format(std::string_view name) override { return real_.register_format(name); }
  std::vector<platform::SavedFormat> saved_formats() override { return real_.saved_formats(); }
  std::vector<platform::ClipboardEntry> history_markers() override { return real_.history_markers(); }

 private:
  platform::Clipboard& real_;
};

TEST(PasteStepsTest, SnapshotKeepsTheKnownFormatsInOrderWithinSixteenMebibytes) {
  struct Case {
    const char* what;
    std::string formats;
    // Sizes are in bytes and include a terminator where the format has one: "x" is 4 as Unicode
    // text (one unit and a zero unit) and 2 as CF_TEXT, while the HTML and RTF samples are 8 and 9
    // without one.
    std::vector<std::pair<std::string, std::size_t>> saved;  // format name, size
  };
  // The running-total row goes: 10 MiB of HTML fits, 10 MiB of RTF would make 20 and is dropped, 6
  // MiB of image brings the total to exactly 16 and is kept, and the 4-byte marker no longer fits.
  // A dropped entry does not count towards the total.
  const Case cases[] = {
      {"text formats in the fixed order, other formats left out",
       R"({"format": "Rich Text Format", "text": "{\\rtf1 x}"}, {"format": "CF_HDROP", "text": "C:\\a.txt"},
          {"format": "HTML Format", "text": "<b>x</b>"}, {"format": "CF_TEXT", "text": "x"},
          {"format": "CF_UNICODETEXT", "text": "x"})",
       {{"CF_UNICODETEXT", 4}, {"CF_TEXT", 2}, {"HTML Format", 8}, {"Rich Text Format", 9}}},
      {"an image keeps only its V5 form", R"({"format": "CF_DIB", "size": 1000}, {"format": "CF_DIBV5", "size": 1100})",
       {{"CF_DIBV5", 1100}}},
      {"a DIB alone is kept", R"({"format": "CF_DIB", "size": 1000})", {{"CF_DIB", 1000}}},
      {"a 20 MiB entry is dropped, the rest kept",
       R"({"format": "CF_UNICODETEXT", "text": "x"}, {"format": "CF_DIBV5", "size": 20971520})", {{"CF_UNICODETEXT", 4}}},
      {"exactly 16 MiB is kept", R"({"format": "CF_DIBV5", "size": 16777216})", {{"CF_DIBV5", 16 * kMiB}}},
      {"entries past the running total are dropped, later small ones still fit",
       R"({"format": "HTML Format", "size": 10485760}, {"format": "Rich Text Format", "size": 10485760},
          {"format": "CF_DIBV5", "size": 6291456}, {"format": "CanIncludeInClipboardHistory", "uint32": 0})",
       {{"HTML Format", 10 * kMiB}, {"CF_DIBV5", 6 * kMiB}}},
      {"the history markers of another program are saved",
       R"({"format": "CF_UNICODETEXT", "text": "x"}, {"format": "CanIncludeInClipboardHistory", "uint32": 0},
          {"format": "ExcludeClipboardContentFromMonitorProcessing", "uint32": 1})",
       {{"CF_UNICODETEXT", 4}, {"ExcludeClipboardContentFromMonitorProcessing", 4}, {"CanIncludeInClipboardHistory", 4}}},
      {"an empty clipboard saves nothing", "", {}},
  };
  for (const auto& c : cases) {
    auto fake = fake_desk(clipboard_scene(c.formats));
    platform::Clipboard& clipboard = *fake.platform->clipboard;
    ClipboardService service(clipboard, *fake.platform->clock);
    const Placement placement = snapshot_and_place(service, u"note");
    ASSERT_EQ(placement.status, PlaceResult::Placed) << c.what;
    std::vector<std::pair<platform::ClipboardFormat, std::size_t>> saved, expected;
    for (const auto& entry : placement.snapshot) saved.emplace_back(entry.format, entry.bytes.size());
    for (const auto& [name, size] : c.saved) {
      const platform::ClipboardFormat id = name == "CF_UNICODETEXT" ? platform::kCfUnicodeText
                                           : name == "CF_TEXT"      ? platform::kCfText
                                           : name == "CF_DIB"       ? platform::kCfDib
                                           : name == "CF_DIBV5"     ? platform::kCfDibV5
                                                                    : clipboard.register_format(name);
      expected.emplace_back(id, size);
    }
    EXPECT_EQ(saved, expected) << c.what;

    // After the paste the user gets exactly the saved entries back.
    restore(service, placement.snapshot, placement.sequence);
    EXPECT_EQ(fake.desktop->clipboard_entries(), as_entries(placement.snapshot)) << c.what;
    // The restored content is the user's, so no own mark may remain: content marked as the
    // program's own is left out of the next snapshot.
    EXPECT_EQ(service.own_mark(), 0u) << c.what;
  }
}

TEST(PasteStepsTest, OurOwnEarlierTextIsNotSavedSoTheClipboardEndsEmpty) {
  auto fake = fake_desk(clipboard_scene(R"({"format": "CF_UNICODETEXT", "text": "user"})"));
  ClipboardService service(*fake.platform->clipboard, *fake.platform->clock);
  ASSERT_TRUE(service.copy_text(u"copied by hand earlier"));
  const Placement placement = snapshot_and_place(service, u"note");
  ASSERT_EQ(placement.status, PlaceResult::Placed);
  // An empty snapshot is still worth restoring: `restore` then empties the clipboard, so neither
  // the old copy nor "note" is left on it.
  EXPECT_TRUE(placement.snapshot.empty());
  restore(service, placement.snapshot, placement.sequence);
  EXPECT_TRUE(fake.desktop->clipboard_entries().empty());
}

TEST(PasteStepsTest, PlacingTheTextAsOursMarksItWithTheSequenceAfterPlacing) {
  auto fake = fake_desk(clipboard_scene(R"({"format": "CF_UNICODETEXT", "text": "user"})"));
  ClipboardService service(*fake.platform->clipboard, *fake.platform->clock);
  const Placement placement = snapshot_and_place(service, u"a\r\nb");
  ASSERT_EQ(placement.status, PlaceResult::Placed);
  // The number is taken after the text is in. An earlier one would make the program's own write
  // look like another program's change at the finish.
  EXPECT_EQ(placement.sequence, fake.desktop->clipboard_sequence());
  EXPECT_EQ(service.own_mark(), placement.sequence);
  EXPECT_EQ(fake.desktop->clipboard_text(), std::optional<std::string>("a\r\nb"));
}

TEST(PasteStepsTest, AClipboardThatCannotBeUsedLeavesTheUsersContentWhole) {
  // CF_HDROP shows whether the clipboard was emptied: a snapshot does not keep it, so it is still
  // there only if the content was never touched.
  const std::string user = R"({"format": "CF_UNICODETEXT", "text": "user"}, {"format": "CF_HDROP", "text": "C:\\x"})";
  {
    // Held by another program throughout: nothing is read or changed.
    auto fake = fake_desk(clipboard_scene(user));
    fake.desktop->other_program_holds_clipboard(true);
    ClipboardService service(*fake.platform->clipboard, *fake.platform->clock);
    const auto before = fake.desktop->clipboard_entries();
    EXPECT_EQ(snapshot_and_place(service, u"note").status, PlaceResult::CouldNotOpen);
    EXPECT_EQ(fake.desktop->clipboard_entries(), before);
  }
  {
    // Taken by another program between saving and placing: placing never touched it, so
    // the user's files (a format a snapshot does not keep) are still there.
    auto fake = fake_desk(clipboard_scene(user));
    FlakyClipboard flaky(*fake.platform->clipboard);
    flaky.opens_before_refusals = 1;
    flaky.open_refusals = kOpenAttempts;  // all of placing's attempts; later opens work again
    ClipboardService service(flaky, *fake.platform->clock);
    const auto before = fake.desktop->clipboard_entries();
    EXPECT_EQ(snapshot_and_place(service, u"note").status, PlaceResult::CouldNotPlace);
    EXPECT_EQ(fake.desktop->clipboard_entries(), before);
  }
  {
    // The text itself is refused after the clipboard was emptied: the saved content goes back.
    auto fake = fake_desk(clipboard_scene(user));
    FlakyClipboard flaky(*fake.platform->clipboard);
    // One refusal is enough to fail the placing, and it leaves the counter at 0 so that writing
    // the user's text back succeeds. The file entry is lost here, as the snapshot never held it.
    flaky.unicode_text_refusals = 1;
    ClipboardService service(flaky, *fake.platform->clock);
    EXPECT_EQ(snapshot_and_place(service, u"note").status, PlaceResult::CouldNotPlace);
    EXPECT_EQ(fake.desktop->clipboard_entries(),
              (std::vector<ClipboardEntry>{{platform::kCfUnicodeText, clipboard_text::encode(u"user")}}));
    EXPECT_EQ(service.own_mark(), 0u);
  }
}

TEST(PasteStepsTest, ReleaseKeyWaitPollsUntilAllAreUpOrHalfASecondPassed) {
  struct Case {
    const char* what;
    std::string keys_down;
    std::string timeline;
    std::vector<std::uint16_t> release_keys;
    bool released;
    // Milliseconds on the fake clock, which nothing but the wait itself moves in this test.
    std::uint64_t elapsed;
  };
  // Two rows end at 500 with different results: Shift still down gives false, E released at 498
  // gives true. The keys therefore have to be looked at once more at the deadline before giving
  // up. 0x10 is Shift and 0x45 is E.
  const Case cases[] = {
      {"nothing held", "[]", "[]", {0x10, 0x45}, true, 0},
      {"E up at 30, Shift at 45", R"(["shift", "E"])",
       R"([{"at": 30, "do": "keyUp", "key": "E"}, {"at": 45, "do": "keyUp", "key": "shift"}])", {0x10, 0x45}, true, 45},
      {"Shift held on", R"(["shift"])", "[]", {0x10, 0x45}, false, 500},
      {"released at 498: seen at the poll of 500", R"(["E"])", R"([{"at": 498, "do": "keyUp", "key": "E"}])",
       {0x10, 0x45}, true, 500},
      {"Ctrl is not a release key", R"(["ctrl"])", "[]", {0x10, 0x45}, true, 0},
      {"an empty list ends at once", R"(["shift"])", "[]", {}, true, 0},
  };
  for (const auto& c : cases) {
    auto fake = fake_desk(R"({"keysDown": )" + c.keys_down + R"(, "timeline": )" + c.timeline + "}");
    EXPECT_EQ(wait_for_release_keys(*fake.platform->desktop, *fake.platform->clock, c.release_keys), c.released)
        << c.what;
    EXPECT_EQ(fake.desktop->elapsed_ms(), c.elapsed) << c.what;
  }
}

TEST(PasteStepsTest, CtrlVSucceedsOnlyWhenAllFourInputsGoIn) {
  // The number of inputs the fake reports as accepted. Three of four fails just like none.
  // `key_events` still lists the four that were sent, so their order can be checked in each round.
  for (std::uint32_t inserted : {4u, 3u, 0u}) {
    auto fake = fake_desk(R"({"sendInputInserts": )" + std::to_string(inserted) + "}");
    EXPECT_EQ(inject_ctrl_v(*fake.platform->desktop), inserted == 4) << inserted;
    const auto events = fake.desktop->key_events();
    ASSERT_EQ(events.size(), 4u);
    const std::pair<std::uint16_t, bool> order[] = {{0x11, false}, {0x56, false}, {0x56, true}, {0x11, true}};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(events[i].virtual_key, order[i].first);
      EXPECT_EQ(events[i].key_up, order[i].second);
    }
  }
}

// Starts each test with "note" placed over the user's text, the state a finish meets after a
// paste. `service` is built on the fake's clipboard and clock, so `fake` is declared before it and
// destroyed after it.
class FinishTest : public ::testing::Test {
 protected:
  FinishTest()
      : fake(fake_desk(clipboard_scene(R"({"format": "CF_UNICODETEXT", "text": "user"})"))),
        service(*fake.platform->clipboard, *fake.platform->clock) {
    placement = snapshot_and_place(service, u"note");
  }
  void user_copies(const char16_t* text) {
    fake.desktop->other_program_sets_clipboard({{platform::kCfUnicodeText, clipboard_text::encode(text)}});
  }
  std::optional<std::string> text() { return fake.desktop->clipboard_text(); }

  platform::fake::FakeDesktopPlatform fake;
  ClipboardService service;
  Placement placement;
};

TEST_F(FinishTest, RestoreGivesTheUsersClipboardBack) {
  restore(service, placement.snapshot, placement.sequence);
  EXPECT_EQ(text(), std::optional<std::string>("user"));
  EXPECT_EQ(service.pending_clearings(), 0u);
}

TEST_F(FinishTest, RestoreLeavesAnotherProgramsContentAlone) {
  // The copy moves the clipboard's sequence number past `placement.sequence`, which is how
  // `restore` can tell that the content is no longer the program's.
  user_copies(u"newer");
  restore(service, placement.snapshot, placement.sequence);
  EXPECT_EQ(text(), std::optional<std::string>("newer"));
}

TEST_F(FinishTest, RestoreThatCannotWriteKeepsOurTextForTwoMinutes) {
  fake.desktop->other_program_holds_clipboard(true);  // holding does not change the content
  restore(service, placement.snapshot, placement.sequence);
  EXPECT_EQ(text(), std::optional<std::string>("note"));
  EXPECT_EQ(service.pending_clearings(), 1u);
  // Has to come before the clock moves, as the clearing must be able to open the clipboard to
  // empty it.
  fake.desktop->other_program_holds_clipboard(false);
  // Waits in real time until the clearing thread is parked on the fake clock, and then moves time
  // by exactly the delay.
  ASSERT_TRUE(eventually([&] { return fake.clock->waiters() == 1; }));
  fake.clock->advance(kClearAfterMs);
  ASSERT_TRUE(eventually([&] { return service.pending_clearings() == 0; }));
  EXPECT_TRUE(fake.desktop->clipboard_entries().empty());
}

TEST_F(FinishTest, FailedFinishRestoresOrLeavesTheTextAsAsked) {
  // The flag asks for the text to be left copied, and the result says whether it was: false here
  // goes with the user's content being put back.
  EXPECT_FALSE(failed_finish(service, false, u"note", placement.sequence, placement.snapshot));
  EXPECT_EQ(text(), std::optional<std::string>("user"));

  // The first finish has used up its placement, so a new one is made; its sequence number is the
  // one that fits the clipboard now.
  auto again = snapshot_and_place(service, u"note");
  EXPECT_TRUE(failed_finish(service, true, u"note", again.sequence, again.snapshot));
  EXPECT_EQ(text(), std::optional<std::string>("note"));
  // The mark is unchanged because the text was still on the clipboard: it was left in place and
  // not written a second time.
  EXPECT_EQ(service.own_mark(), again.sequence);
  EXPECT_EQ(service.pending_clearings(), 1u);
}

TEST_F(FinishTest, LeaveCopiedPlacesTheTextAgainWhenAnotherProgramReplacedIt) {
  user_copies(u"newer");
  EXPECT_TRUE(leave_copied_finish(service, u"note", placement.sequence));
  EXPECT_EQ(text(), std::optional<std::string>("note"));
  EXPECT_EQ(service.own_mark(), fake.desktop->clipboard_sequence());
  EXPECT_EQ(service.pending_clearings(), 1u);
}

TEST_F(FinishTest, LeaveCopiedReportsFailureWhenTheTextCannotBePlacedAgain) {
  user_copies(u"newer");
  fake.desktop->other_program_holds_clipboard(true);
  EXPECT_FALSE(leave_copied_finish(service, u"note", placement.sequence));
  EXPECT_EQ(service.pending_clearings(), 0u);
}

TEST_F(FinishTest, SettleWaitCountsFromThePasteAndSeesLaterChanges) {
  const std::uint64_t paste_at = fake.clock->now_ms();
  fake.clock->schedule(fake.desktop->elapsed_ms() + 300, [d = fake.desktop] {
    d->other_program_sets_clipboard({{platform::kCfUnicodeText, clipboard_text::encode(u"newer")}});
  });
  fake.clock->advance(100);  // time already spent since the paste
  // 100 ms are gone already, so 400 more are waited and the call ends at paste_at + 500, not at
  // 600. The other program's copy lands at 300, inside that wait.
  EXPECT_TRUE(clipboard_changed_after_settle(service, *fake.platform->clock, paste_at, kUnreadableSettleMs,
                                             placement.sequence));
  EXPECT_EQ(fake.clock->now_ms(), paste_at + 500);

  const std::uint64_t late = fake.clock->now_ms();
  // The end is again measured from the paste: 500 ms have passed, so 100 of the 600 remain. The
  // copy made during the first wait still counts as a change, since the sequence number is
  // compared with the one from placing.
  EXPECT_TRUE(clipboard_changed_after_settle(service, *fake.platform->clock, paste_at, kOpaqueSettleMs,
                                             placement.sequence));
  EXPECT_EQ(fake.clock->now_ms(), late + 100) << "only the rest of the 600 ms";
}

}  // namespace
}  // namespace quorvel::insert

// Whole inserts through the command registry on fake desktop scenes, one per verdict and
// finishing rule: what the field got, what the page is told, and what the user finds on the
// clipboard afterwards. Plus copy_text, clear_clipboard and the shutdown cleanup.

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "app/command_table.h"
#include "app/services.h"
#include "bridge/registry.h"
#include "common/clipboard_text.h"
#include "insert/fake_desk.h"
#include "support/recorded_events.h"

namespace quorvel::insert {
namespace {

using platform::ClipboardEntry;
using testing_support::eventually;

// Drives the program from the page's side: a Session loads a desktop scene, starts the services on
// it and sends commands by name with JSON arguments, and a test then compares the answer with what
// the fake desktop holds. A command has answered before the helper returns, so the field, the
// pastes and the clipboard can be read straight afterwards. Time is the scene's fake clock, which
// the clearing tests move on by hand. The fake outlives the services, so the clipboard can still
// be read after shutdown.
constexpr platform::WindowHandle kPractice = 65800;
constexpr const char* kFieldKey = "65800:42.1234.4.5";

// The program started on one scene, as start-up starts it, with the page's commands.
class Session {
 public:
  explicit Session(const std::string& scene)
      : fake(testing_support::fake_desk_file("paste/" + scene)), registry(runtime) {
    services = app::start_services(*fake.platform, sink);
    app::register_commands(registry, *services);
  }
  ~Session() { shut_down(); }

  // Stops the runtime before the services, so that its commands do not outlive what they were
  // registered with. Resetting `services` makes a second call, such as the destructor's after a
  // test's own, return at once.
  void shut_down() {
    if (!services) return;
    runtime.shutdown();
    app::shutdown_services(*services);
    services.reset();
  }

  // Turns the callback answer into a blocking call. The lambda refers to the local promise, which
  // stays alive because get() waits for the value; a command that never answers would hang the
  // test here.
  bridge::Answer call(std::string_view name, const Json& args) {
    std::promise<bridge::Answer> answer;
    registry.dispatch(name, args, [&](bridge::Answer a) { answer.set_value(std::move(a)); });
    return answer.get_future().get();
  }

  // A failed command is recorded as a test failure and comes back as a null Json, so a caller
  // comparing the dumped verdict fails as well instead of reading the error as a value.
  Json insert(const std::string& text, bool copy_on_fail = false) {
    const auto answer = call("insert", {{"request",
                                         {{"text", text},
                                          {"trigger", "button"},
                                          {"expectKey", kFieldKey},
                                          {"copyOnFail", copy_on_fail}}}});
    EXPECT_TRUE(answer.ok()) << answer.error();
    return answer.ok() ? *answer : Json();
  }

  // The order matters, since whole vectors are compared: Unicode text first, then HTML. The HTML
  // format has no fixed number, so its id is asked from the same clipboard by name.
  std::vector<ClipboardEntry> user_clipboard() {
    return {{platform::kCfUnicodeText, clipboard_text::encode(u"the user's own text")},
            {fake.platform->clipboard->register_format("HTML Format"), "<b>the user's own text</b>"}};
  }

  void user_copies(const char16_t* text) {
    fake.desktop->other_program_sets_clipboard({{platform::kCfUnicodeText, clipboard_text::encode(text)}});
  }

  // Moves time by two minutes and lets the clearing timer act. Its deadline was fixed when
  // the text was kept, so it fires whether or not its thread is parked yet.
  void two_minutes_pass() {
    fake.clock->advance(120'000);
    // The clearing runs on another thread, so its end is polled for. A failed ASSERT leaves just
    // this helper, and the calling test goes on to its own checks.
    ASSERT_TRUE(eventually([&] { return services->clipboard->pending_clearings() == 0; }));
  }

  platform::fake::FakeDesktopPlatform fake;
  quorvel::testing::RecordedEvents sink;
  bridge::AsyncRuntime runtime;
  bridge::Registry registry;
  std::unique_ptr<app::Services> services;
};

enum class After { UserRestored, PreparedLeft, OtherProgramsContent };

struct VerdictScene {
  const char* scene;
  std::string text;
  // Compared as dumped text, so key order counts and `clipboardChanged` has to be absent where a
  // row does not name it.
  const char* outcome;
  std::u16string field_after;
  After clipboard;
};

TEST(PasteSceneTest, EachVerdictEndsWithItsStatusAndClipboard) {
  // In the max-length row 10 of the 23 characters get in ("Temp 38.9 "), which gives `partial`;
  // the user's clipboard is still restored and nothing is left copied, unlike in the rejected and
  // foreign rows.
  const VerdictScene cases[] = {
      {"inserted_lf_field.json", "Temp 38.9\nHR 120", R"({"result":"inserted","copied":false})",
       u"Seen today.Temp 38.9\nHR 120\n", After::UserRestored},
      {"unreadable_field.json", "Temp 38.9", R"({"result":"unverified","copied":false})", u"Seen today.Temp 38.9",
       After::UserRestored},
      {"unreadable_clipboard_changed.json", "Temp 38.9",
       R"({"result":"unverified","copied":false,"clipboardChanged":true})", u"Seen today.Temp 38.9",
       After::OtherProgramsContent},
      {"max_length_field.json", "Temp 38.9 and more text", R"({"result":"partial","copied":false})",
       u"Seen today.Temp 38.9 ", After::UserRestored},
      {"ignoring_field.json", "Temp 38.9\nHR 120", R"({"result":"rejected","copied":true})", u"Seen today.",
       After::PreparedLeft},
      {"foreign_field.json", "Temp 38.9", R"({"result":"foreign","copied":true})", u"Seen today.[attachment]",
       After::PreparedLeft},
      {"reformatting_field.json", " ok", R"({"result":"unverified","copied":false})", u"Seen 2026-02-01. ok",
       After::UserRestored},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    Session session(c.scene);
    auto& fake = session.fake;
    EXPECT_EQ(session.insert(c.text).dump(), c.outcome);
    EXPECT_EQ(fake.desktop->field_text(kPractice), c.field_after);
    const auto pastes = fake.desktop->pastes();
    // One paste even for a rejected or foreign verdict: a failure is not retried. The ASSERT also
    // guards the reads of pastes[0] below.
    ASSERT_EQ(pastes.size(), 1u);
    switch (c.clipboard) {
      case After::UserRestored:
        EXPECT_EQ(fake.desktop->clipboard_entries(), session.user_clipboard());
        EXPECT_EQ(session.services->clipboard->pending_clearings(), 0u);
        break;
      case After::PreparedLeft:
        // The text as it was pasted, shaped for the field, is left for the user to paste.
        EXPECT_EQ(fake.desktop->clipboard_text(), utf8::from_utf16(pastes[0].text));
        EXPECT_EQ(session.services->clipboard->pending_clearings(), 1u);
        break;
      case After::OtherProgramsContent:
        EXPECT_EQ(fake.desktop->clipboard_text(), std::optional<std::string>("copied in another program"));
        break;
    }
    // An unverified result must not be given early: the fake clock has to stand at least 500 ms
    // past the paste, time in which another program's copy can still show up.
    if (std::string(c.outcome).find("unverified") != std::string::npos) {
      EXPECT_GE(fake.desktop->elapsed_ms(), pastes[0].at_ms + 500) << "judged only after the settle";
    }
  }
}

TEST(PasteSceneTest, LinesArePastedWithCrLfIntoAMultiLineField) {
  Session s("ignoring_field.json");
  auto& fake = s.fake;
  (void)s.insert("Temp 38.9\nHR 120\rRR 24");
  ASSERT_EQ(fake.desktop->pastes().size(), 1u);
  EXPECT_EQ(fake.desktop->pastes()[0].text, u"Temp 38.9\r\nHR 120\r\nRR 24");
}

TEST(PasteSceneTest, AnImageClipboardComesBackAsItsV5FormOnly) {
  Session s("image_clipboard.json");
  auto& fake = s.fake;
  EXPECT_EQ(s.insert("Temp 38.9").dump(), R"({"result":"inserted","copied":false})");
  const auto entries = fake.desktop->clipboard_entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].format, platform::kCfDibV5);
  EXPECT_EQ(entries[0].bytes.size(), 4100u);
}

// 20 MiB is over the 16 MiB that a snapshot may hold, so the insert loses that entry for good
// while the small caption beside it survives.
TEST(PasteSceneTest, ATwentyMebibyteEntryIsNotSavedSoItIsGoneAfterwards) {
  Session s("huge_clipboard_entry.json");
  auto& fake = s.fake;
  EXPECT_EQ(s.insert("Temp 38.9").dump(), R"({"result":"inserted","copied":false})");
  EXPECT_EQ(fake.desktop->clipboard_entries(),
            (std::vector<ClipboardEntry>{{platform::kCfUnicodeText, clipboard_text::encode(u"caption")}}));
}

// copy_text has already replaced the scene's content, so at insert time the clipboard holds the
// program's own text. That is not saved, and the restore therefore ends with an empty clipboard.
TEST(PasteSceneTest, OurOwnEarlierCopyIsNotPutBack) {
  Session s("inserted_lf_field.json");
  auto& fake = s.fake;
  ASSERT_EQ(s.call("copy_text", {{"text", "copied from the panel"}})->dump(), "true");
  EXPECT_EQ(s.insert("Temp 38.9").dump(), R"({"result":"inserted","copied":false})");
  EXPECT_TRUE(fake.desktop->clipboard_entries().empty());
}

TEST(PasteSceneTest, AHungFieldCostsOneTimeOutPerReadBeforeTheFallback) {
  Session s("hung_edit_field.json");
  auto& fake = s.fake;
  // The value read that serves instead knows no selection, so the change stays unexplained.
  EXPECT_EQ(s.insert("Temp 38.9").dump(), R"({"result":"unverified","copied":false})");
  EXPECT_EQ(fake.desktop->field_text(kPractice), u"Seen today.Temp 38.9");
  EXPECT_EQ(fake.desktop->clipboard_entries(), s.user_clipboard());
  const auto pastes = fake.desktop->pastes();
  ASSERT_EQ(pastes.size(), 1u);
  // The before-reading gives up on window messages after the first 300 ms time-out.
  EXPECT_GE(pastes[0].at_ms, 300u);
  // 900 ms is three time-outs; a reading that waited out a fourth would paste at 1200 ms or later.
  EXPECT_LE(pastes[0].at_ms, 900u);
}

TEST(PasteSceneTest, TextLeftAfterARejectedPasteIsClearedTwoMinutesLater) {
  Session s("ignoring_field.json");
  auto& fake = s.fake;
  EXPECT_EQ(s.insert("Temp 38.9").dump(), R"({"result":"rejected","copied":true})");
  EXPECT_EQ(fake.desktop->clipboard_text(), std::optional<std::string>("Temp 38.9"));
  s.two_minutes_pass();
  EXPECT_TRUE(fake.desktop->clipboard_entries().empty());
}

TEST(PasteSceneTest, TheUsersLaterCopySurvivesTheClearing) {
  Session s("foreign_field.json");
  auto& fake = s.fake;
  EXPECT_EQ(s.insert("Temp 38.9").dump(), R"({"result":"foreign","copied":true})");
  // The copy comes before the deadline, so the timer still fires and is no longer pending
  // afterwards, but it finds content that is not the program's and leaves it.
  s.user_copies(u"lab result");
  s.two_minutes_pass();
  EXPECT_EQ(fake.desktop->clipboard_text(), std::optional<std::string>("lab result"));
}

TEST(PasteSceneTest, CopyTextCountsUtf16UnitsAgainstTheLimit) {
  Session s("unreadable_field.json");
  auto& fake = s.fake;
  const auto before = fake.desktop->clipboard_entries();
  const std::string emoji = "\xF0\x9F\x90\xB6";  // two UTF-16 units
  // 99,999 letters plus two units make 100,001, one over the limit, though they are just 100,000
  // code points.
  const auto too_long = s.call("copy_text", {{"text", std::string(99999, 'a') + emoji}});
  ASSERT_FALSE(too_long.ok());
  EXPECT_EQ(too_long.error(), "text is too long");
  EXPECT_EQ(fake.desktop->clipboard_entries(), before);

  // 99,998 plus two is exactly 100,000 and passes, although the UTF-8 text is 100,002 bytes long;
  // counting bytes would refuse it.
  const auto at_limit = s.call("copy_text", {{"text", std::string(99998, 'a') + emoji}});
  ASSERT_TRUE(at_limit.ok());
  EXPECT_EQ(at_limit->dump(), "true");
  EXPECT_EQ(fake.desktop->clipboard_text()->size(), 99998u + 4u);
}

TEST(PasteSceneTest, CopyTextAnswersFalseWhenTheClipboardStaysBusy) {
  Session s("unreadable_field.json");
  auto& fake = s.fake;
  fake.desktop->other_program_holds_clipboard(true);
  EXPECT_EQ(s.call("copy_text", {{"text", "note"}})->dump(), "false");
  EXPECT_EQ(s.services->clipboard->pending_clearings(), 0u);
}

TEST(PasteSceneTest, ClearClipboardEmptiesOnlyOurOwnText) {
  Session s("unreadable_field.json");
  auto& fake = s.fake;
  const auto before = fake.desktop->clipboard_entries();
  EXPECT_EQ(s.call("clear_clipboard", Json::object())->dump(), "null");
  EXPECT_EQ(fake.desktop->clipboard_entries(), before) << "never placed anything";

  ASSERT_EQ(s.call("copy_text", {{"text", "note"}})->dump(), "true");
  EXPECT_EQ(s.call("clear_clipboard", Json::object())->dump(), "null");
  EXPECT_TRUE(fake.desktop->clipboard_entries().empty());

  // A copy made after ours ends the program's claim to the clipboard, so the same command that
  // emptied it above now leaves it alone.
  ASSERT_EQ(s.call("copy_text", {{"text", "note"}})->dump(), "true");
  s.user_copies(u"mine");
  EXPECT_EQ(s.call("clear_clipboard", Json::object())->dump(), "null");
  EXPECT_EQ(fake.desktop->clipboard_text(), std::optional<std::string>("mine"));
}

TEST(PasteSceneTest, ShutdownEmptiesTheClipboardOnlyIfItStillHoldsOurText) {
  {
    Session s("unreadable_field.json");
    ASSERT_EQ(s.call("copy_text", {{"text", "note"}})->dump(), "true");
    // Called here instead of being left to the destructor, because the fake has to be read after
    // the shutdown and goes away with the Session.
    s.shut_down();
    EXPECT_TRUE(s.fake.desktop->clipboard_entries().empty());
  }
  {
    Session s("unreadable_field.json");
    ASSERT_EQ(s.call("copy_text", {{"text", "note"}})->dump(), "true");
    s.user_copies(u"mine");
    s.shut_down();
    EXPECT_EQ(s.fake.desktop->clipboard_text(), std::optional<std::string>("mine"));
  }
}

}  // namespace
}  // namespace quorvel::insert

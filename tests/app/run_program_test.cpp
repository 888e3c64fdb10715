// The program inside a host, on the in-memory desktop: what it asks of the host, the
// page's requests answered through the host on its UI thread, the host's events reaching
// the lifecycle, the test seam of test and dev builds, and starts that fail.

#include "app/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string_view>

#include "bridge/json.h"
#include "common/build_config.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_host.h"
#include "platform/fake/fake_monitors.h"
#include "platform/fake/fake_panel_window.h"
#include "platform/fake/fake_system.h"
#include "support/temp_folder.h"

namespace quorvel::app {
namespace {

using platform::fake::FakeHost;

// A host on a fresh in-memory desktop with its own settings folder.
class HostedWorld {
 public:
  // The whole desktop is handed to the host, so a test changes it through host.platform. panel_
  // does not own the panel, and these tests read it only before or during run_in_host.
  HostedWorld() {
    auto desktop = std::make_unique<platform::Platform>();
    auto system = std::make_unique<platform::fake::FakeSystem>(folder.path());
    system->set_env("APPDATA", folder.path().string());
    desktop->system = std::move(system);
    desktop->clock = std::make_unique<platform::fake::ClockView>(clock);
    auto monitors = std::make_unique<platform::fake::FakeMonitors>();
    auto panel = std::make_unique<platform::fake::FakePanelWindow>(*monitors);
    panel_ = panel.get();
    desktop->monitors = std::move(monitors);
    desktop->panel_window = std::move(panel);
    host.platform = std::move(desktop);
  }

  // The lines the page got, parsed, once the UI thread has run what was posted to it.
  std::vector<Json> page_lines() {
    // page_lines is not cleared, so each call returns everything the page has got since the start,
    // not just what is new.
    host.run_posted();
    std::vector<Json> lines;
    for (const auto& line : host.page_lines) lines.push_back(Json::parse(line));
    return lines;
  }
  // Whole messages are compared, so an extra or missing key is a mismatch, while the position in
  // the list does not matter.
  bool page_got(const Json& message) {
    const auto lines = page_lines();
    return std::find(lines.begin(), lines.end(), message) != lines.end();
  }

  testing::TempFolder folder;
  std::shared_ptr<platform::fake::FakeClock> clock = std::make_shared<platform::fake::FakeClock>();
  platform::fake::FakePanelWindow* panel_ = nullptr;
  // Declared last and so destroyed first, before the folder and the clock that its desktop was
  // built on.
  FakeHost host;
};

TEST(HostedProgram, LoadsThePageAndAnswersItThroughTheHost) {
  HostedWorld world;
  FakeHost& host = world.host;
  // This callback takes the place of the event loop: run_in_host calls it once the start is done,
  // and the test plays the page and the user from inside it. An ASSERT that fails in here leaves
  // only the callback, so the checks after run_in_host still run.
  host.while_running = [&] {
    EXPECT_EQ(host.pages_loaded, 1);
    EXPECT_TRUE(host.has_tray());
    EXPECT_TRUE(world.panel_->record().visible);
    host.handlers().on_page_message(R"({"id":1,"cmd":"app_info","args":{}})");
    host.handlers().on_page_message(R"({"id":2,"cmd":"no_such_command","args":{}})");
    const auto lines = world.page_lines();
    // Exactly two lines for two requests, so the start itself sent the page nothing.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].value("id", Json()), 1);
    EXPECT_EQ(lines[0].value("ok", Json()).value("version", ""), build::kVersion);
    EXPECT_EQ(lines[1].value("id", Json()), 2);
    // Only the type is checked, which leaves the wording of the error free.
    EXPECT_TRUE(lines[1].value("err", Json()).is_string());
    host.choose("quit");
  };
  const Result<int> status = run_in_host(host);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(*status, 0);
  EXPECT_FALSE(host.has_tray()) << "the tray goes with the program";
  EXPECT_TRUE(host.handlers().on_page_message == nullptr) << "nothing of the program is left behind the host";
}

TEST(HostedProgram, ThePageLoadsFirstAndWhatItSendsMeanwhileIsAnsweredInOrder) {
  HostedWorld world;
  FakeHost& host = world.host;
  // Requests sent at this point come before the rest of the start, so they have to be kept until
  // they can be answered. The answers are read in while_running, and the ids 1 and 2 show that
  // their order held.
  host.while_loading = [&] {
    EXPECT_FALSE(host.has_tray()) << "the page loads before the rest of the start";
    // The desktop is still with the host here, which shows that run_in_host has not taken it yet.
    EXPECT_NE(host.platform, nullptr) << "the page loads before the desktop is built";
    host.handlers().on_page_message(R"({"id":1,"cmd":"app_info","args":{}})");
    host.handlers().on_page_message(R"({"id":2,"cmd":"no_such_command","args":{}})");
  };
  host.while_running = [&] {
    const auto lines = world.page_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].value("id", Json()), 1);
    EXPECT_EQ(lines[0].value("ok", Json()).value("version", ""), build::kVersion);
    EXPECT_EQ(lines[1].value("id", Json()), 2);
    host.choose("quit");
  };
  const Result<int> status = run_in_host(host);
  ASSERT_TRUE(status.ok()) << status.error();
}

TEST(HostedProgram, ASecondLaunchAndTheCloseRequestReachTheLifecycle) {
  HostedWorld world;
  FakeHost& host = world.host;
  host.while_running = [&] {
    world.panel_->hide();
    host.handlers().on_second_launch({"--autostart", "quorvel://auth/callback?code=7"});
    EXPECT_TRUE(world.page_got(Json{{"event", "auth-callback"}, {"payload", "quorvel://auth/callback?code=7"}}));
    EXPECT_TRUE(world.panel_->record().visible);
    EXPECT_FALSE(host.handlers().on_close_requested()) << "with the tray on, closing hides";
    EXPECT_FALSE(world.panel_->record().visible);
    EXPECT_FALSE(host.exit_code);
    host.handlers().on_page_message(R"({"id":3,"cmd":"set_tray","args":{"enabled":false}})");
    // page_got runs the posted work first, so the tray is looked at below only after the command
    // has been answered.
    EXPECT_TRUE(world.page_got(Json{{"id", 3}, {"ok", nullptr}}));
    EXPECT_FALSE(host.has_tray());
    EXPECT_TRUE(host.handlers().on_close_requested()) << "with the tray off, closing ends the program";
  };
  const Result<int> status = run_in_host(host);
  ASSERT_TRUE(status.ok()) << status.error();
  // No quit was chosen in this test, so the 0 comes from the close request made with the tray off.
  EXPECT_EQ(*status, 0);
}

TEST(HostedProgram, TheTestSeamIsOpenInTestAndDevBuildsOnly) {
  // The expectation is worked out from the build's own flavour, so the test fits every build: it
  // uses the seam in test and dev, and elsewhere checks that there is none. As a string_view, the
  // flavour is compared by its text.
  const std::string_view flavour = build::kBuildEnv;
  const bool seam_expected = flavour == "test" || flavour == "dev";
  HostedWorld world;
  FakeHost& host = world.host;
  // Declared outside the callback because the last reply arrives while the program ends, after
  // while_running has returned.
  std::vector<Result<std::string>> replies;
  host.while_running = [&] {
    ASSERT_EQ(host.seam.has_value(), seam_expected);
    if (!seam_expected) return;
    const auto reply = [&](Result<std::string> answer) { replies.push_back(std::move(answer)); };
    // A message that is not JSON is refused through the returned Status. reply is not called for
    // it, as the count of one reply further down shows.
    const Status refused = host.seam->send("{not json", reply);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "the message is not JSON");
    ASSERT_TRUE(host.seam->send(R"({"type":"getNoteCursor"})", reply).ok());
    // Left unanswered on purpose, to see what happens to an open message when the program ends.
    ASSERT_TRUE(host.seam->send(R"({"type":"listEncounters"})", reply).ok());
    EXPECT_TRUE(world.page_got(Json{{"event", "test-command"},
                                    {"payload", {{"id", "seam-1"}, {"command", {{"type", "getNoteCursor"}}}}}}));
    // Reads "null" until the page has sent its first request, which happens just below.
    EXPECT_EQ(host.seam->first_request(), "null");

    // Both results name seam-1, the id given to the getNoteCursor message, and only the first one
    // reaches reply. The ids 9 and 10 belong to the page's own requests and are answered
    // separately.
    host.handlers().on_page_message(R"({"id":9,"cmd":"test_result","args":{"id":"seam-1","result":{"n":1}}})");
    host.handlers().on_page_message(R"({"id":10,"cmd":"test_result","args":{"id":"seam-1","result":{"n":2}}})");
    EXPECT_TRUE(world.page_got(Json{{"id", 9}, {"ok", nullptr}}));
    ASSERT_EQ(replies.size(), 1u) << "one answer per message, the first one";
    EXPECT_EQ(replies[0].value(), R"({"n":1})");
    EXPECT_NE(host.seam->first_request(), "null");
    const Json events = Json::parse(host.seam->events());
    // Each recorded event is an array with the event's name at index 0.
    EXPECT_NE(std::find_if(events.begin(), events.end(), [](const Json& e) { return e[0] == "test-command"; }),
              events.end());
    host.choose("quit");
  };
  ASSERT_TRUE(run_in_host(host).ok());
  EXPECT_FALSE(host.seam.has_value()) << "the seam closes with the program";
  if (!seam_expected) return;
  // One result for getNoteCursor and one failure for listEncounters make two; the refused text
  // added none.
  ASSERT_EQ(replies.size(), 2u) << "the message left unanswered is answered when the program ends";
  ASSERT_FALSE(replies[1].ok());
  EXPECT_EQ(replies[1].error(), "the program is ending");
}

TEST(HostedProgram, AStartThatFailsSaysWhyAndLeavesNothingRunning) {
  struct Case {
    const char* name;
    std::function<void(HostedWorld&)> stage;
    std::string error;
  };
  // Each stage breaks one thing before the start. A panel window that is absent and one that
  // reports itself missing have to give the same error.
  const Case cases[] = {
      {"no desktop", [](HostedWorld& w) { w.host.platform.reset(); }, "the fake host has no desktop"},
      {"no panel window", [](HostedWorld& w) { w.host.platform->panel_window.reset(); }, "the panel window is missing"},
      {"a missing window", [](HostedWorld& w) { w.panel_->set_missing(true); }, "the panel window is missing"},
      {"no tray", [](HostedWorld& w) { w.host.tray_error = "no tray here"; },
       "the tray icon could not be created: no tray here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh world for each row, since a stage damages the host or its desktop for good.
    HostedWorld world;
    c.stage(world);
    bool ran = false;
    world.host.while_running = [&] { ran = true; };
    const Result<int> status = run_in_host(world.host);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), c.error);
    EXPECT_FALSE(ran) << "the event loop never runs";
    // This holds even for the row without a desktop, because the page is loaded before the desktop
    // is looked at.
    EXPECT_EQ(world.host.pages_loaded, 1) << "the page loads first, into a window that never shows";
    EXPECT_FALSE(world.host.has_tray());
    EXPECT_FALSE(world.host.seam.has_value());
  }
}

TEST(HostedProgram, AHostThatCannotGoOnEndsTheProgramWhichSaysWhy) {
  HostedWorld world;
  FakeHost& host = world.host;
  // The first failure ends the run by itself, with no quit chosen. Its text becomes the error of
  // run_in_host, the host gets exit code 1, and the second text is dropped.
  host.while_running = [&] {
    ASSERT_TRUE(host.handlers().on_failure);
    host.handlers().on_failure("the panel's web view could not be made: 0x80070005");
    host.handlers().on_failure("a second reason is not the one told");
  };
  const Result<int> status = run_in_host(host);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "the panel's web view could not be made: 0x80070005");
  EXPECT_EQ(host.exit_code, 1);
  EXPECT_FALSE(host.has_tray()) << "the tray goes with the program";
  EXPECT_TRUE(host.handlers().on_failure == nullptr) << "nothing of the program is left behind the host";
}

}  // namespace
}  // namespace quorvel::app

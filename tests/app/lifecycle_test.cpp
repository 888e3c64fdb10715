// The running program's life on the in-memory desktop: first-run registration, the tray
// and its menu, set_tray, closing with and without the tray, second launches and quitting.

#include "app/lifecycle.h"

#include <gtest/gtest.h>

#include "app/command_table.h"
#include "bridge/async_runtime.h"
#include "bridge/registry.h"
#include "common/clipboard_text.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_model.h"
#include "platform/fake/fake_monitors.h"
#include "platform/fake/fake_panel_window.h"
#include "platform/fake/fake_host.h"
#include "platform/fake/fake_system.h"
#include "platform/fake/fake_views.h"
#include "support/recorded_events.h"
#include "support/temp_folder.h"

namespace quorvel::app {
namespace {

using platform::fake::FakeHost;

// One program on a fresh in-memory desktop with its own settings folder.
class World {
 public:
  // system_ and panel_ are taken before ownership moves into platform, so that tests can still
  // steer and inspect the fakes. They own nothing and are valid only while platform holds those
  // objects.
  World() {
    auto system = std::make_unique<platform::fake::FakeSystem>(folder.path());
    system->set_env("APPDATA", folder.path().string());
    system_ = system.get();
    platform.system = std::move(system);
    platform.clock = std::make_unique<platform::fake::ClockView>(clock);
    auto monitors = std::make_unique<platform::fake::FakeMonitors>();
    // The panel is built from *monitors, so this has to come before monitors is moved into
    // platform, which leaves the local pointer null.
    auto panel = std::make_unique<platform::fake::FakePanelWindow>(*monitors);
    panel_ = panel.get();
    platform.monitors = std::move(monitors);
    platform.panel_window = std::move(panel);
    platform.clipboard = std::make_unique<platform::fake::ClipboardView>(desktop);
  }
  // lifecycle is null when start() was never called. The cleanup comes before the runtime stops,
  // and running it again after a test has already quit does nothing more.
  ~World() {
    if (lifecycle) lifecycle->shutdown_cleanup();
    runtime.shutdown();
  }

  std::filesystem::path settings_file() const { return folder / "quorvel" / "settings.json"; }
  // The order matters: the lifecycle is built from the services, and the tray commands need its
  // tray_actions(), so setup comes last. Settings files and staged failures have to be in place
  // before this call.
  Status start() {
    services = start_services(platform, events);
    lifecycle = std::make_unique<Lifecycle>(*services, host);
    register_commands(registry, *services);
    add_tray_commands(registry, services->settings.get(), &host, lifecycle->tray_actions());
    return lifecycle->setup(runtime);
  }
  // The callback writes to a local variable by reference, so this suits only commands that answer
  // before dispatch returns. The optional is dereferenced without a check.
  bridge::Answer call(const std::string& name, const Json& args) {
    std::optional<bridge::Answer> answer;
    registry.dispatch(name, args, [&](bridge::Answer a) { answer = std::move(a); });
    return std::move(*answer);
  }
  // A missing file is read as JSON null instead of ending in a parse error.
  Json saved() { return Json::parse(testing::read_file(settings_file()).value_or("null")); }

  // Members are destroyed in reverse order, so lifecycle goes before the services it was built
  // from, and the registry before its runtime. Keep that order when adding a member.
  testing::TempFolder folder;
  std::shared_ptr<platform::fake::FakeClock> clock = std::make_shared<platform::fake::FakeClock>();
  std::shared_ptr<platform::fake::FakeDesktop> desktop = platform::fake::FakeDesktop::create(clock);
  platform::Platform platform;
  platform::fake::FakeSystem* system_ = nullptr;
  platform::fake::FakePanelWindow* panel_ = nullptr;
  quorvel::testing::RecordedEvents events;
  FakeHost host;
  bridge::AsyncRuntime runtime{1, 4};
  bridge::Registry registry{runtime};
  std::unique_ptr<Services> services;
  std::unique_ptr<Lifecycle> lifecycle;
};

// Inheriting from World lets these tests use its members directly. Tests that need a fresh world
// for each case create World as a local variable instead.
class LifecycleTest : public ::testing::Test, public World {};

TEST(Lifecycle, FirstRunRegistrationFollowsTheStoredFlags) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::optional<std::string> enable_error;
    bool registered;
    bool saved_autostart;
  };
  // A failed registration is saved as autostart off, the same as if the user had turned it off.
  // autostartInitialized ends up true in all three rows, the flag that
  // ADoneRegistrationIsNotRepeatedOrSaved starts from.
  const Case cases[] = {
      {"missing file", std::nullopt, std::nullopt, true, true},
      {"autostart off", R"({"autostart": false})", std::nullopt, false, false},
      {"registration fails", std::nullopt, "access denied", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    if (c.file) testing::write_file(world.settings_file(), *c.file);
    world.system_->fail_autostart_enable(c.enable_error);
    ASSERT_TRUE(world.start().ok()) << "a failed registration does not stop the start";
    EXPECT_EQ(world.system_->autostart_registered(), c.registered);
    EXPECT_EQ(world.saved()["autostart"], c.saved_autostart);
    EXPECT_EQ(world.saved()["autostartInitialized"], true);
  }
}

TEST(Lifecycle, EveryStartRegistersTheLinkSchemeAndAFailureDoesNotStopIt) {
  const std::optional<std::string> errors[] = {std::nullopt, "no handler database"};
  for (const auto& error : errors) {
    World world;
    world.system_->fail_register_url_scheme(error);
    ASSERT_TRUE(world.start().ok()) << error.value_or("");
    // One entry in both passes: the scheme is requested once per start, and a failure is not
    // retried.
    EXPECT_EQ(world.system_->url_scheme_requests(), std::vector<std::string>{"quorvel"});
    EXPECT_TRUE(world.host.has_tray());
  }
}

TEST_F(LifecycleTest, ADoneRegistrationIsNotRepeatedOrSaved) {
  testing::write_file(settings_file(), R"({"autostart": true, "autostartInitialized": true})");
  ASSERT_TRUE(start().ok());
  // autostart is true in the file, so a registration here could only be missing because
  // autostartInitialized kept start() from making one.
  EXPECT_FALSE(system_->autostart_registered());
  // The raw text is compared, so a rewrite with the same values would still show if it changed the
  // spacing or added a key.
  EXPECT_EQ(testing::read_file(settings_file()), R"({"autostart": true, "autostartInitialized": true})");
}

TEST_F(LifecycleTest, TheTrayMenuShowsSettingsAndQuits) {
  ASSERT_TRUE(start().ok());
  ASSERT_TRUE(host.has_tray());
  std::vector<std::string> texts;
  // An entry with neither id nor text, as the third one is, comes out as a bare ":".
  for (const auto& item : host.menu()) texts.push_back(item.id + ":" + item.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"show:Show quorvel", "settings:Settings\u2026", ":", "quit:Quit quorvel"}));

  // The panel is hidden before each action, so that being visible afterwards proves that this very
  // action showed it.
  panel_->hide();
  host.click_icon();
  EXPECT_TRUE(panel_->record().visible);
  panel_->hide();
  host.choose("settings");
  EXPECT_TRUE(panel_->record().visible);
  // The count covers both actions: clicking the icon shows the panel without an event, and only
  // the settings entry sends one.
  ASSERT_EQ(events.events().size(), 1u);
  EXPECT_EQ(events.events()[0].first, "open-settings");
  EXPECT_TRUE(events.events()[0].second.is_null());
  // An unknown id must leave the program running, so exit_code stays empty until quit sets it to
  // 0.
  host.choose("nothing-of-ours");
  EXPECT_FALSE(host.exit_code);
  host.choose("quit");
  EXPECT_EQ(host.exit_code, 0);
}

// Unlike a failed autostart or link scheme registration, a failed tray makes start() return an
// error, with the host's own text after a fixed prefix.
TEST_F(LifecycleTest, ATrayThatCannotBeMadeStopsTheStart) {
  host.tray_error = "no tray here";
  const Status started = start();
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "the tray icon could not be created: no tray here");
}

TEST_F(LifecycleTest, SetTraySavesThenCreatesOrRemovesTheIcon) {
  ASSERT_TRUE(start().ok());
  ASSERT_TRUE(call("set_tray", {{"enabled", false}}).ok());
  EXPECT_FALSE(host.has_tray());
  EXPECT_EQ(saved()["tray"], false);
  ASSERT_TRUE(call("set_tray", {{"enabled", true}}).ok());
  // The second enable finds the icon already there and makes no other, which the count of 2 below
  // confirms.
  ASSERT_TRUE(call("set_tray", {{"enabled", true}}).ok());
  EXPECT_TRUE(host.has_tray());
  EXPECT_EQ(host.trays_created, 2) << "one at start, one after it was removed";

  // The icon is taken away without the command, so the next enable has to make a new one and runs
  // into the error.
  host.remove_tray();
  host.tray_error = "the tray host is gone";
  const auto answer = call("set_tray", {{"enabled", true}});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "the tray host is gone");
  EXPECT_EQ(saved()["tray"], true) << "the setting is saved before the icon is made";
  EXPECT_FALSE(call("set_tray", {}).ok());
}

TEST_F(LifecycleTest, ClosingHidesWithTheTrayAndEndsTheProgramWithout) {
  testing::write_file(settings_file(), R"({"dock": "right", "autostartInitialized": true})");
  ASSERT_TRUE(start().ok());
  ASSERT_TRUE(panel_->record().side_bar_registered);
  // The return value tells whether the program ends: false means that the panel was only hidden.
  EXPECT_FALSE(lifecycle->close_requested());
  EXPECT_FALSE(panel_->record().visible);
  EXPECT_FALSE(panel_->record().side_bar_registered) << "the docked space goes back while hidden";
  EXPECT_FALSE(host.exit_code);

  // There is no link among the arguments here; the launch alone brings the panel back.
  lifecycle->second_launch({});
  EXPECT_TRUE(panel_->record().visible);

  ASSERT_TRUE(call("set_tray", {{"enabled", false}}).ok());
  EXPECT_TRUE(lifecycle->close_requested());
  EXPECT_EQ(host.exit_code, 0);
}

TEST_F(LifecycleTest, ASecondLaunchPassesSignInLinksOnAndShowsThePanel) {
  ASSERT_TRUE(start().ok());
  panel_->hide();
  // Of the three arguments only the callback link becomes an event: the first is no link and the
  // last has another path. The slash before the query is kept.
  lifecycle->second_launch({"--autostart", "quorvel://auth/callback/?code=1", "quorvel://auth/other"});
  EXPECT_TRUE(panel_->record().visible);
  ASSERT_EQ(events.events().size(), 1u);
  EXPECT_EQ(events.events()[0].first, "auth-callback");
  EXPECT_EQ(events.events()[0].second, "quorvel://auth/callback/?code=1");
}

TEST_F(LifecycleTest, TheShutdownCleanupRunsOnce) {
  testing::write_file(settings_file(), R"({"dock": "left", "autostartInitialized": true})");
  ASSERT_TRUE(start().ok());
  // Counts entries in the call log, because a second removal would leave side_bar_registered false
  // as well and go unnoticed.
  const auto removals = [&] {
    const auto calls = panel_->record().calls;
    return std::count(calls.begin(), calls.end(), "side_bar_remove");
  };
  lifecycle->quit();
  EXPECT_FALSE(panel_->record().side_bar_registered);
  EXPECT_EQ(removals(), 1);
  lifecycle->quit();
  lifecycle->shutdown_cleanup();
  EXPECT_EQ(removals(), 1);
}

TEST_F(LifecycleTest, QuittingTakesOurTextOffTheClipboardAndLeavesTheUsers) {
  ASSERT_TRUE(start().ok());
  ASSERT_TRUE(services->clipboard->copy_text(u"Plan: recheck in two weeks"));
  lifecycle->quit();
  EXPECT_TRUE(desktop->clipboard_entries().empty()) << "a section left on the clipboard after quitting";

  // A second world is needed because the first one has already quit.
  World again;
  ASSERT_TRUE(again.start().ok());
  ASSERT_TRUE(again.services->clipboard->copy_text(u"Plan: recheck in two weeks"));
  // This replaces our text after it was placed, so quitting has to notice that the clipboard now
  // holds something else and leave it alone.
  again.desktop->other_program_sets_clipboard(
      {{platform::kCfUnicodeText, clipboard_text::encode(u"the user's own copy")}});
  again.lifecycle->quit();
  EXPECT_EQ(again.desktop->clipboard_text(), std::optional<std::string>("the user's own copy"));
}

}  // namespace
}  // namespace quorvel::app

/*
 * Sends the settings, preference and session commands through a registry by name, with JSON
 * arguments, and checks the answers and the files they leave. The fixture points a fake system's
 * application-data variables into a temporary folder, starts the services on it and registers
 * their commands, so a test begins with nothing stored. call() turns the callback answer into a
 * plain return value, which lets a test run commands strictly one after another.
 */
#include "settings/settings_commands.h"

#include <gtest/gtest.h>

#include <future>

#include "app/command_table.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_system.h"
#include "support/recorded_events.h"
#include "support/temp_folder.h"

namespace quorvel::settings {
namespace {

using quorvel::testing::read_file;
using quorvel::testing::TempFolder;

// The settings commands as the page reaches them: through the registry, on the fake desktop.
class SettingsCommandsTest : public ::testing::Test {
 protected:
  SettingsCommandsTest() : registry(runtime) {
    auto fake = std::make_unique<platform::fake::FakeSystem>(temp / "tmp");
    fake->set_env("APPDATA", (temp / "roaming").string());
    fake->set_env("LOCALAPPDATA", (temp / "local").string());
    // Taken before the move below: platform owns the fake from then on, and tests still need its
    // own controls, such as fail_autostart_disable.
    system = fake.get();
    platform.clock = std::make_unique<platform::fake::FakeClock>();
    platform.system = std::move(fake);
    services = app::start_services(platform, events);
    app::register_commands(registry, *services);
  }
  // Runs before the members are destroyed. Without it, services would go first, being declared
  // last, while the runtime had not been shut down.
  ~SettingsCommandsTest() override { runtime.shutdown(); }

  bridge::Answer call(std::string_view name, const Json& args = Json::object()) {
    std::promise<bridge::Answer> answer;
    // The callback refers to the local promise, so this function must not return before the
    // answer; get() waits for it. A command that never answers hangs the test.
    registry.dispatch(name, args, [&](bridge::Answer a) { answer.set_value(std::move(a)); });
    return answer.get_future().get();
  }

  TempFolder temp;
  quorvel::testing::RecordedEvents events;
  platform::Platform platform;
  platform::fake::FakeSystem* system = nullptr;
  bridge::AsyncRuntime runtime;
  bridge::Registry registry;
  std::unique_ptr<app::Services> services;
};

TEST_F(SettingsCommandsTest, SettingsAndAutostart) {
  EXPECT_EQ(call("get_settings").value().dump(), R"({"dock":"floating","autostart":false,"tray":true})");
  EXPECT_EQ(call("set_autostart", {{"enabled", true}}).value(), Json(true));
  EXPECT_EQ(call("get_settings").value()["autostart"], Json(true));
  system->fail_autostart_disable("Access is denied.");
  EXPECT_EQ(call("set_autostart", {{"enabled", false}}).error(), "Access is denied.");
  EXPECT_FALSE(call("set_autostart", {{"enabled", "no"}}).ok()) << "refused by the bridge";
}

TEST_F(SettingsCommandsTest, PreferencesThroughTheBridge) {
  EXPECT_EQ(call("prefs_load").value(), Json::object());
  EXPECT_EQ(call("prefs_save", {{"prefs", {{"b", 1}, {"a", 2}}}}).value(), Json(nullptr));
  // A save replaces the stored object instead of merging into it: after {"b":1,"a":2} and then
  // {"b":3}, no "a" is left.
  EXPECT_EQ(call("prefs_save", {{"prefs", {{"b", 3}}}}).value(), Json(nullptr));
  EXPECT_EQ(call("prefs_load").value().dump(), R"({"b":3})");

  // Kept to show that the three refused saves below do not touch the file.
  const auto bytes = read_file(temp / "roaming" / "quorvel" / "settings.json");
  EXPECT_FALSE(call("prefs_save", {{"prefs", Json::array({1, 2})}}).ok());
  EXPECT_FALSE(call("prefs_save", {{"prefs", "text"}}).ok());
  EXPECT_FALSE(call("prefs_save", {{"prefs", nullptr}}).ok());
  EXPECT_EQ(read_file(temp / "roaming" / "quorvel" / "settings.json"), bytes);
  EXPECT_EQ(call("prefs_load").value().dump(), R"({"b":3})");
}

TEST_F(SettingsCommandsTest, SessionThroughTheBridge) {
  EXPECT_EQ(call("session_get").value(), Json(nullptr)) << "no stored session is null, not an error";
  EXPECT_EQ(call("session_set", {{"value", "t\xC3\xB6ken"}}).value(), Json(nullptr));
  EXPECT_TRUE(std::filesystem::exists(temp / "local" / "quorvel" / "session.bin"));
  EXPECT_EQ(call("session_get").value(), Json("t\xC3\xB6ken"));
  EXPECT_EQ(call("session_delete").value(), Json(nullptr));
  EXPECT_EQ(call("session_get").value(), Json(nullptr));
  // Deleting a session that is already gone succeeds as well, so callers need not check first.
  EXPECT_EQ(call("session_delete").value(), Json(nullptr));
}

}  // namespace
}  // namespace quorvel::settings

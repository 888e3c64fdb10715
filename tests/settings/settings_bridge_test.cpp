// The settings commands end to end: the built quorvel-bridge as a child process, on the
// fake and on the Linux desktop, with its data folders in a temporary folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "bridge/json.h"
#include "platform/linux/linux_system.h"
#include "settings/settings_file.h"
#include "support/temp_folder.h"
#include "tools/child_process.h"
#include "test_paths.h"

namespace quorvel::settings {
namespace {

using quorvel::testing::read_file;
using quorvel::testing::TempFolder;

// The parameter is the name given to --desktop. Each call of play starts a new process on the same
// home folder, so a second call in one test acts as a restart: whatever it still knows must have
// been stored by the first.
class SettingsBridgeTest : public ::testing::TestWithParam<const char*> {
 protected:
  // Answers by request id; every output line must be one JSON object.
  std::map<int, Json> play(const std::string& input) {
    // The data folders are redirected through the environment so that the child works inside home.
    // QUORVEL_LOG turns on the trace, which arrives on standard error.
    const auto run = quorvel::testing::run_child(
        QUORVEL_BRIDGE_EXE, {"--desktop", GetParam()}, input,
        {{"APPDATA", (home / "roaming").string()},
         {"LOCALAPPDATA", (home / "local").string()},
         {"HOME", (home / "home").string()},
         {"XDG_CONFIG_HOME", (home / "config").string()},
         {"XDG_DATA_HOME", (home / "data").string()},
         {"QUORVEL_LOG", "1"}});
    trace = run.err;
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::map<int, Json> answers;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);) {
      // With exceptions switched off, a malformed line yields a discarded value that is no object.
      // The expectation below then reports the line, and reading goes on.
      Json message = Json::parse(line, nullptr, false);
      EXPECT_TRUE(message.is_object()) << line;
      // Messages without an integer id must still be objects but are not collected. Keying by id
      // makes the tests independent of the order in which answers arrive.
      if (message.is_object() && message.contains("id") && message["id"].is_number_integer()) {
        answers[message["id"].get<int>()] = message;
      }
    }
    return answers;
  }

  // Follows from APPDATA as set in play: the bridge puts its own quorvel folder below it.
  std::filesystem::path settings_file() const { return home / "roaming" / "quorvel" / "settings.json"; }

  TempFolder home;
  std::string trace;  // the last run's standard error
};

TEST_P(SettingsBridgeTest, SettingsAndPreferencesReachTheFileAndSurviveARestart) {
  auto first = play(
      R"({"id":1,"cmd":"get_settings","args":{}})"
      "\n"
      R"({"id":2,"cmd":"prefs_save","args":{"prefs":{"zoom":2,"compact":true,"names":{"b":1,"a":2}}}})"
      "\n"
      R"({"id":3,"cmd":"prefs_load","args":{}})"
      "\n"
      R"({"id":4,"cmd":"prefs_save","args":{"prefs":[1,2]}})"
      "\n"
      R"({"id":5,"cmd":"set_autostart","args":{"enabled":false}})"
      "\n");
  // Indexing an id that was never answered adds a null value, so a missing answer fails as a text
  // difference and does not crash. Here dock stands before autostart, which shows that Json keeps
  // the order of the text and does not sort by itself.
  EXPECT_EQ(first[1].dump(), R"({"id":1,"ok":{"dock":"floating","autostart":false,"tray":true}})");
  EXPECT_EQ(first[2].dump(), R"({"id":2,"ok":null})");
  EXPECT_EQ(first[3].dump(), R"({"id":3,"ok":{"compact":true,"names":{"a":2,"b":1},"zoom":2}})");
  // Preferences must be an object, so the array is refused. The file compared below still holds
  // the object from request 2.
  EXPECT_TRUE(first[4].contains("err")) << first[4].dump();
  EXPECT_EQ(first[5].dump(), R"({"id":5,"ok":false})");

  // Compared byte for byte, which fixes the key order, the two-space indent and the missing
  // newline at the end. autostartInitialized is true beside autostart false because it records
  // that a choice was made, not which one.
  EXPECT_EQ(read_file(settings_file()),
            "{\n"
            "  \"hotkey\": \"Ctrl+Shift+E\",\n"
            "  \"allowlist\": [],\n"
            "  \"dock\": \"floating\",\n"
            "  \"autostart\": false,\n"
            "  \"autostartInitialized\": true,\n"
            "  \"tray\": true,\n"
            "  \"panel\": {\n"
            "    \"compact\": true,\n"
            "    \"names\": {\n"
            "      \"a\": 2,\n"
            "      \"b\": 1\n"
            "    },\n"
            "    \"zoom\": 2\n"
            "  }\n"
            "}");

  // A new process has no memory of the first run, so this answer can only come from the file.
  auto second = play(R"({"id":1,"cmd":"prefs_load","args":{}})"
                     "\n");
  EXPECT_EQ(second[1].dump(), R"({"id":1,"ok":{"compact":true,"names":{"a":2,"b":1},"zoom":2}})");
}

TEST_P(SettingsBridgeTest, SessionIsStoredEncryptedAndSurvivesARestart) {
  auto first = play(R"({"id":1,"cmd":"session_get","args":{}})"
                    "\n"
                    R"({"id":2,"cmd":"session_set","args":{"value":"{\"token\":\"t\u00f6ken\"}"}})"
                    "\n");
  EXPECT_EQ(first[1].dump(), R"({"id":1,"ok":null})");
  EXPECT_EQ(first[2].dump(), R"({"id":2,"ok":null})");
  const auto blob = read_file(home / "local" / "quorvel" / "session.bin");
  ASSERT_TRUE(blob);
  // The field name would show up here if the session were written as plain text.
  EXPECT_EQ(blob->find("token"), std::string::npos);

  auto second = play(R"({"id":1,"cmd":"session_get","args":{}})"
                     "\n"
                     R"({"id":2,"cmd":"session_delete","args":{}})"
                     "\n"
                     R"({"id":3,"cmd":"session_delete","args":{}})"
                     "\n"
                     R"({"id":4,"cmd":"session_get","args":{}})"
                     "\n");
  // The new process opens the old blob, and the ö comes back as the two bytes C3 B6.
  EXPECT_EQ(second[1]["ok"], Json("{\"token\":\"t\xC3\xB6ken\"}"));
  EXPECT_EQ(second[2].dump(), R"({"id":2,"ok":null})");
  // Deleting again when the file is already gone counts as success.
  EXPECT_EQ(second[3].dump(), R"({"id":3,"ok":null})");
  EXPECT_EQ(second[4].dump(), R"({"id":4,"ok":null})");
  EXPECT_FALSE(std::filesystem::exists(home / "local" / "quorvel" / "session.bin"));
}

TEST_P(SettingsBridgeTest, InvalidFileIsKeptAsideWhenItIsFirstRewritten) {
  // "top" is no dock mode, and one bad value rules out the whole file: prefs_load answers an empty
  // object although the panel part is well formed.
  quorvel::testing::write_file(settings_file(), R"({"dock":"top","panel":{"mine":1}})");
  auto answers = play(R"({"id":1,"cmd":"prefs_load","args":{}})"
                      "\n"
                      R"({"id":2,"cmd":"prefs_save","args":{"prefs":{"x":1}}})"
                      "\n");
  EXPECT_EQ(answers[1].dump(), R"({"id":1,"ok":{}})");
  EXPECT_EQ(answers[2].dump(), R"({"id":2,"ok":null})");
  // The save would overwrite what the user had written, so the old text is first set aside, byte
  // for byte.
  EXPECT_EQ(read_file(home / "roaming" / "quorvel" / "settings.invalid.json"),
            R"({"dock":"top","panel":{"mine":1}})");
  EXPECT_EQ(parse_settings_file(*read_file(settings_file()))->panel.at("x"), Json(1));
}

TEST_P(SettingsBridgeTest, SettingsInAFolderOthersCanWriteAreNotLoadedAndTheTraceSaysWhy) {
  // Both values are chosen to stand out: if the file were used, tray would be false and the
  // preferences would not be empty.
  quorvel::testing::write_file(settings_file(), R"({"tray":false,"panel":{"confirmFirstInsert":false}})");
  // Opens the folder to everyone. The file itself is valid, so the folder's mode is the only
  // reason not to use it.
  std::filesystem::permissions(settings_file().parent_path(), std::filesystem::perms::all);
  auto answers = play(R"({"id":1,"cmd":"prefs_load","args":{}})"
                      "\n"
                      R"({"id":2,"cmd":"get_settings","args":{}})"
                      "\n");
  EXPECT_EQ(answers[1].dump(), R"({"id":1,"ok":{}})");
  // The default shows that the stored false was not taken over.
  EXPECT_EQ(answers[2]["ok"]["tray"], true);
  EXPECT_NE(trace.find("settings: settings.json not used: the folder " + settings_file().parent_path().string() +
                       " can be changed by other users"),
            std::string::npos)
      << trace;
  // A file that is not used is also not rewritten or moved.
  EXPECT_EQ(read_file(settings_file()), R"({"tray":false,"panel":{"confirmFirstInsert":false}})");
}

// Runs each test of the suite once per desktop and puts the desktop's name at the end of the test
// name.
INSTANTIATE_TEST_SUITE_P(Desktops, SettingsBridgeTest, ::testing::Values("fake", "linux"),
                         [](const auto& info) { return std::string(info.param); });

// Which home the vault key has is told in the QUORVEL_LOG trace: the session's keyring, or
// the private file when no Secret Service answers.
TEST(SettingsBridgeLinux, TheVaultKeyGoesToTheKeyringOrElseToAPrivateFile) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    const char* trace;
    bool key_file;
  };
  // The first case adds no variables and so needs a Secret Service within reach of the test run.
  // The second points the bus address at a socket that does not exist. Its expected text stops at
  // the opening bracket, leaving the reason that follows open.
  const std::vector<Case> cases = {
      {"keyring", {}, "vault key: kept in the Secret Service keyring", false},
      {"no session bus", {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvel-bus"}},
       "vault key: no Secret Service keyring (", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder home;
    auto env = c.env;
    env["QUORVEL_LOG"] = "1";
    env["LOCALAPPDATA"] = (home / "local").string();
    env["APPDATA"] = (home / "roaming").string();
    const auto run = quorvel::testing::run_child(
        QUORVEL_BRIDGE_EXE, {"--desktop", "linux"},
        R"({"id":1,"cmd":"session_set","args":{"value":"token"}})" "\n"
        R"({"id":2,"cmd":"session_get","args":{}})" "\n",
        env);
    // Both cases must succeed: without a keyring the session still works, only the key is kept
    // elsewhere.
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find(R"({"id":2,"ok":"token"})"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.trace), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("token"), std::string::npos) << "the trace never shows the session";
    const auto key_file = home / "local" / "quorvel" / "vault.key";
    // The key file appears only as the fallback. With a keyring, no copy of the key may lie beside
    // the session.
    EXPECT_EQ(std::filesystem::exists(key_file), c.key_file);
  }
}

// The user's keyring is locked and its unlock prompt, shown on the display, is answered by
// nobody; Debian's keyring daemon then never answers at all. The vault gives up within its
// patience, the session is unavailable, nothing else waits, no key file appears beside the
// session, and the trace says why.
TEST(SettingsBridgeLinux, ALockedKeyringWithAPromptNobodyAnswersFreezesNothing) {
  // The shell's command -v fails when the daemon is not installed, which gives a non-zero result
  // here.
  if (std::getenv("DISPLAY") == nullptr || std::system("command -v gnome-keyring-daemon >/dev/null") != 0) {
    GTEST_SKIP() << "needs the headless desktop session (scripts/with-desktop-session.sh) and gnome-keyring";
  }
  TempFolder home;
  // Both sessions below share these folders. The keyring daemon keeps its files under
  // XDG_DATA_HOME, so the second daemon finds the keyring that the first one made.
  const std::map<std::string, std::string> env = {{"XDG_DATA_HOME", (home / "keyrings").string()},
                                                  {"LOCALAPPDATA", (home / "local").string()},
                                                  {"APPDATA", (home / "roaming").string()},
                                                  {"HOME", (home / "home").string()},
                                                  {"QUORVEL_LOG", "1"},
                                                  {"QUORVEL_TEST_BRIDGE", QUORVEL_BRIDGE_EXE}};
  // A session bus of its own with a keyring daemon: first unlocked, to make the login
  // keyring (with a password) and keep the vault key in it; then started locked.
  auto in_session = [&](const std::string& daemon, const std::string& input) {
    // The daemon's output is thrown away because it would mix with the bridge's answers. exec then
    // replaces the shell, so input, output and exit code are the bridge's own. The limit of 60
    // seconds turns a freeze into timed_out.
    return quorvel::testing::run_child(
        "/usr/bin/dbus-run-session",
        {"--", "sh", "-c", daemon + " >/dev/null 2>&1; exec \"$QUORVEL_TEST_BRIDGE\" --desktop linux"}, input, env,
        std::chrono::seconds(60));
  };
  // With --unlock the daemon reads the password from its standard input. The pipe supplies it, so
  // the requests meant for the bridge are not consumed, and printf adds no newline to the
  // password.
  const auto made = in_session("printf %s pw | gnome-keyring-daemon --unlock --components=secrets --daemonize",
                               R"({"id":1,"cmd":"session_set","args":{"value":"token"}})" "\n");
  ASSERT_EQ(made.exit_code, 0) << made.err;
  // An assertion, since the second run proves nothing unless the key really went into the keyring.
  ASSERT_NE(made.err.find("vault key: kept in the Secret Service keyring"), std::string::npos) << made.err;

  // A fresh bus and a daemon started without --unlock: the keyring exists, but nobody opens it.
  const auto run = in_session("gnome-keyring-daemon --components=secrets --daemonize",
                              R"({"id":1,"cmd":"session_set","args":{"value":"new"}})" "\n"
                              R"({"id":2,"cmd":"app_info","args":{}})" "\n"
                              R"({"id":3,"cmd":"session_get","args":{}})" "\n");
  ASSERT_FALSE(run.timed_out) << run.out << run.err;
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Gives the position of an answer in the output, so two positions can be compared to see which
  // was written first. The comma keeps id 1 from matching id 10.
  const auto answered = [&run](int id) { return run.out.find("{\"id\":" + std::to_string(id) + ","); };
  ASSERT_NE(answered(2), std::string::npos) << run.out;
  // Request 2 came after request 1 but must be answered before it. A missing answer 1 would pass
  // here, as npos is the largest value, so the next line checks for it.
  EXPECT_LT(answered(2), answered(1)) << "app_info waited for the keyring: " << run.out;
  EXPECT_NE(run.out.find(Json{{"id", 1}, {"err", platform::linux_desktop::kKeyringLocked}}.dump()), std::string::npos) << run.out;
  // Reading reports no session rather than an error, although the first run's blob is still in the
  // folder.
  EXPECT_NE(run.out.find(R"({"id":3,"ok":null})"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("the Secret Service keyring did not answer"), std::string::npos) << run.err;
  // A locked keyring is not an absent one: the fallback to a private file must not happen here.
  EXPECT_FALSE(std::filesystem::exists(home / "local" / "quorvel" / "vault.key"));
}

// The bridge drives the real desktop beside the program: the start-up entry names the
// program in the bridge's folder, never the bridge, and no entry is written without one.
TEST(SettingsBridgeLinux, AutostartNamesTheProgramBesideTheBridge) {
  struct Case {
    const char* name;
    bool program_beside;
  };
  for (const Case& c : {Case{"program beside the bridge", true}, Case{"bridge alone", false}}) {
    SCOPED_TRACE(c.name);
    TempFolder home;
    // A folder of its own for the bridge, so the test decides whether the program lies beside it.
    TempFolder tools;
    // A hard link or a copy, never a symbolic link, which the running image's path would
    // resolve back to the build folder.
    const auto bridge = tools.path() / "quorvel-bridge";
    std::error_code linked;
    // The error_code form does not throw when the link cannot be made, for instance across file
    // systems, and the copy then takes its place.
    std::filesystem::create_hard_link(QUORVEL_BRIDGE_EXE, bridge, linked);
    if (linked) std::filesystem::copy_file(QUORVEL_BRIDGE_EXE, bridge);
    const auto program = tools.path() / "quorvel";
    // A stub is enough, since the test only looks at the path that ends up in the entry.
    if (c.program_beside) quorvel::testing::write_file(program, "#!/bin/sh\n");
    const auto run = quorvel::testing::run_child(
        bridge.string(), {"--desktop", "linux"},
        R"({"id":1,"cmd":"set_autostart","args":{"enabled":true}})"
        "\n"
        R"({"id":2,"cmd":"get_settings","args":{}})"
        "\n",
        {{"APPDATA", (home / "roaming").string()},
         {"LOCALAPPDATA", (home / "local").string()},
         {"XDG_CONFIG_HOME", (home / "config").string()}});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Start-up entries live in the autostart folder below XDG_CONFIG_HOME, which is redirected
    // above. The optional is empty when no entry was written.
    const auto entry = read_file(home / "config" / "autostart" / "quorvel.desktop");
    if (c.program_beside) {
      EXPECT_NE(run.out.find(R"({"id":1,"ok":true})"), std::string::npos) << run.out;
      EXPECT_NE(run.out.find(R"({"id":2,"ok":{"dock":"floating","autostart":true,"tray":true}})"),
                std::string::npos)
          << run.out;
      ASSERT_TRUE(entry);
      // The path stands in double quotes, and the newline in the search text makes sure that
      // nothing follows --autostart.
      EXPECT_NE(entry->find("Exec=\"" + program.string() + "\" --autostart\n"), std::string::npos) << *entry;
    } else {
      // The refusal names the full path it looked for, so the user can see what is missing.
      EXPECT_NE(run.out.find("the quorvel program is not beside quorvel-bridge: " + program.string() + " is missing"),
                std::string::npos)
          << run.out;
      EXPECT_NE(run.out.find(R"("autostart":false)"), std::string::npos) << run.out;
      // The refusal must come before anything is written, or the desktop would try to start a
      // missing program at login.
      EXPECT_FALSE(entry);
    }
  }
}

}  // namespace
}  // namespace quorvel::settings

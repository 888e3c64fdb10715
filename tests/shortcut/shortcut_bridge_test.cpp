// The shortcut commands through quorvel-bridge on the fake desktop, with the listed
// program in front.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/json.h"
#include "support/temp_folder.h"
#include "tools/child_process.h"
#include "test_paths.h"

namespace quorvel {
namespace {

Json status(const std::string& combo, bool active, std::vector<std::string> programs) {
  return Json{{"combo", combo}, {"active", active}, {"conflict", false}, {"allowlist", programs}};
}

TEST(ShortcutThroughTheBridge, CommandsSaveRegisterAndReportOnTheFakeDesktop) {
  testing::TempFolder home;
  std::vector<std::string> twenty_one;
  for (int i = 0; i < 21; ++i) twenty_one.push_back("p" + std::to_string(i) + ".exe");
  const std::vector<Json> requests = {
      {{"id", 1}, {"cmd", "hotkey_status"}, {"args", Json::object()}},
      {{"id", 2}, {"cmd", "set_allowlist"}, {"args", {{"executables", {"notepad.exe", "NOTEPAD.EXE"}}}}},
      {{"id", 3}, {"cmd", "set_allowlist"}, {"args", {{"executables", {"cornerstone.exe"}}}}},
      {{"id", 4}, {"cmd", "set_hotkey"}, {"args", {{"combo", "ctrl + shift + k"}}}},
      {{"id", 5}, {"cmd", "set_hotkey"}, {"args", {{"combo", "Ctrl+Space"}}}},
      {{"id", 6}, {"cmd", "set_allowlist"}, {"args", {{"executables", twenty_one}}}},
      {{"id", 7}, {"cmd", "set_hotkey"}, {"args", {{"combo", 5}}}},
      {{"id", 8}, {"cmd", "hotkey_status"}, {"args", Json::object()}},
  };
  std::string input;
  for (const Json& request : requests) input += request.dump() + "\n";

  const auto run = testing::run_child(
      QUORVEL_BRIDGE_EXE,
      {"--desktop", "fake", "--scene", QUORVEL_TEST_DATA_DIR "/shortcut/cornerstone_in_front.json"},
      input, {{"APPDATA", (home / "roaming").string()}, {"LOCALAPPDATA", (home / "local").string()}});
  ASSERT_FALSE(run.timed_out);
  ASSERT_EQ(run.exit_code, 0) << run.err;

  std::map<int, Json> answers;
  std::vector<Json> status_events;
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line);) {
    const Json message = Json::parse(line);
    if (message.contains("id")) answers[message["id"].get<int>()] = message;
    if (message.value("event", "") == "hotkey-status") status_events.push_back(message["payload"]);
  }

  // The thread registers on its own after start-up hands back its id, so the very first
  // answer may come before or after that; the event below tells the page either way.
  EXPECT_EQ(answers[1]["ok"]["combo"], "Ctrl+Shift+E");
  EXPECT_EQ(answers[1]["ok"]["allowlist"], Json::array());
  EXPECT_EQ(answers[2]["ok"], status("Ctrl+Shift+E", false, {"notepad.exe"}));
  EXPECT_EQ(answers[3]["ok"], status("Ctrl+Shift+E", true, {"cornerstone.exe"}));
  EXPECT_EQ(answers[4]["ok"], status("Ctrl+Shift+K", true, {"cornerstone.exe"}));
  EXPECT_EQ(answers[5]["err"], "Space can't be a shortcut key");
  EXPECT_EQ(answers[6]["err"], "The list takes up to 20 program names like Cornerstone.exe");
  EXPECT_TRUE(answers[7].contains("err"));  // refused by the bridge: combo must be a string
  EXPECT_EQ(answers[8]["ok"], status("Ctrl+Shift+K", true, {"cornerstone.exe"}));

  // One event per real change: start-up, the three accepted changes, nothing for refusals.
  EXPECT_EQ(status_events, (std::vector<Json>{status("Ctrl+Shift+E", true, {}),
                                              status("Ctrl+Shift+E", false, {"notepad.exe"}),
                                              status("Ctrl+Shift+E", true, {"cornerstone.exe"}),
                                              status("Ctrl+Shift+K", true, {"cornerstone.exe"})}));

  const auto saved = testing::read_file(home / "roaming" / "quorvel" / "settings.json");
  ASSERT_TRUE(saved.has_value());
  const Json file = Json::parse(*saved);
  EXPECT_EQ(file["hotkey"], "Ctrl+Shift+K");
  EXPECT_EQ(file["allowlist"], Json::array({"cornerstone.exe"}));
}

}  // namespace
}  // namespace quorvel

// quorvel-bridge.exe on the Win32 desktop under Wine, as the page would use it: every
// command the Linux bridge answers asked once (bridge_command_rows.h), and the answers that
// depend on the desktop checked where Wine can show them: the settings and the sealed
// session under the prefix's own AppData, the Run value, the hot key and its conflict, our
// text on the clipboard with its history markers and pasted into the practice program, an
// insert into it (by hand where Wine offers no UI Automation client), the badge window.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge/json.h"
#include "common/clipboard_text.h"
#include "common/utf8.h"
#include "platform/windows/run_key.h"
#include "platform/windows/win_clipboard.h"
#include "platform/windows/windows_system.h"
#include "support/bridge_command_rows.h"
#include "support/windows/line_process.h"
#include "support/windows/practice_process.h"
#include "support/windows/under_wine.h"
#include "test_paths.h"

namespace quorvel::platform::windows {
namespace {

using quorvel::testing::kBridgeCommandRows;
using testing::LineProcess;
using testing::PracticeProcess;
using testing::under_wine;

// Runs the bridge as a child process and talks to it in lines of JSON, one request and one answer
// at a time. Bridge pairs answers with requests by id and sets aside the events that come in
// between, to be taken later by name. The fixture gives each test empty settings folders and no
// Run value, then restores what was there. Results are checked in the bridge's answers and also
// from outside it: in files, the registry, the clipboard, the practice program's fields and the
// windows on the desktop.
constexpr auto kAnswerLimit = std::chrono::seconds(30);

// One quorvel-bridge.exe, asked one command at a time; events that arrive meanwhile are kept.
class Bridge {
 public:
  explicit Bridge(const std::vector<std::string>& arguments = {"--desktop", "windows"})
      : child_(L"quorvel-bridge.exe", arguments) {}

  bool started() const { return child_.started(); }
  DWORD process_id() const { return child_.process_id(); }

  // The answer line of one request (args as JSON text), without its id.
  Json call_text(std::string_view command, std::string_view args) {
    const int id = next_id_++;
    // The command is quoted and escaped by Json, but args is inserted as it stands, so the caller
    // must pass valid JSON text.
    const std::string line = R"({"id":)" + std::to_string(id) + R"(,"cmd":)" + Json(std::string(command)).dump() +
                             R"(,"args":)" + std::string(args) + "}";
    // Failures of the exchange come back as an "err" object like the bridge's own errors, so a
    // comparison in a test fails with a readable text.
    if (!child_.send(line)) return Json{{"err", "the bridge is gone"}};
    for (;;) {
      // The limit applies to each line, not to the whole call: an event that arrives first starts
      // it anew.
      const auto read = child_.read_line(kAnswerLimit);
      if (!read) return Json{{"err", "no answer from the bridge"}};
      // With exceptions turned off, unreadable text gives a discarded value, which is not an
      // object and so ends in the error below.
      Json message = Json::parse(*read, nullptr, false);
      if (!message.is_object()) return Json{{"err", "not one JSON object: " + *read}};
      if (message.contains("event")) {
        events_.push_back(std::move(message));
      } else if (message.value("id", Json()) == id) {
        // Without the id, callers can compare the whole answer with {"ok": ...} whatever number
        // the request had. Lines with another id are passed over.
        message.erase("id");
        return message;
      }
    }
  }
  Json call(std::string_view command, const Json& args = Json::object()) { return call_text(command, args.dump()); }

  // The first event named `name` since the last one taken; nullopt after `limit`.
  std::optional<Json> wait_for_event(const std::string& name, std::chrono::milliseconds limit = kAnswerLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      // Events kept by earlier calls are searched before anything new is read. Indexing a const
      // Json needs the key to exist, which holds because only messages with "event" are put into
      // events_.
      const auto found = std::find_if(events_.begin(), events_.end(), [&](const Json& e) { return e["event"] == name; });
      if (found != events_.end()) {
        // Copied first, since the erase destroys the element. The erase also drops the events
        // before it: with a, b and c kept, waiting for b leaves only c.
        Json event = *found;
        events_.erase(events_.begin(), found + 1);
        return event;
      }
      // The deadline is fixed at the start, so events with other names use up the time instead of
      // extending it.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      const auto read = child_.read_line(left);
      if (!read) return std::nullopt;
      Json message = Json::parse(*read, nullptr, false);
      // Lines that are not events are dropped here. No answer is lost by that, because call_text
      // waits for its own before it returns.
      if (message.is_object() && message.contains("event")) events_.push_back(std::move(message));
    }
  }

  // Ends its input; the exit code once it has answered everything and ended.
  std::optional<DWORD> finish() {
    child_.close_input();
    return child_.wait(kAnswerLimit);
  }

  // Every line it writes until it ends (for one-shot runs such as --list-commands).
  std::vector<std::string> all_lines() {
    std::vector<std::string> lines;
    while (auto line = child_.read_line(kAnswerLimit)) lines.push_back(*line);
    return lines;
  }

 private:
  LineProcess child_;
  int next_id_ = 1;
  std::vector<Json> events_;
};

std::filesystem::path user_folder(const wchar_t* variable) {
  wchar_t value[MAX_PATH] = {};
  const DWORD length = ::GetEnvironmentVariableW(variable, value, MAX_PATH);
  // The call returns 0 for an unset variable and the needed size, at least MAX_PATH, when the
  // buffer is too small. Both give an empty path.
  return length > 0 && length < MAX_PATH ? std::filesystem::path(value) : std::filesystem::path();
}

std::optional<std::string> file_text(const std::filesystem::path& path) {
  // Binary mode keeps the bytes as they are on disk, which the sealed session needs. A file that
  // cannot be opened gives nullopt, an empty one an empty string.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::optional<std::wstring> run_value() {
  wchar_t data[1024] = {};
  // Counted in bytes, not characters. RRF_RT_REG_SZ accepts only a plain string and makes sure
  // that it ends in a zero, so the data can be read as one.
  DWORD size = sizeof data;
  if (::RegGetValueW(HKEY_CURRENT_USER, kRunKey, kRunValueName, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(data);
}

// The counterpart of run_value(): nullopt deletes the value, so a saved absence is restored as an
// absence. The size is in bytes and includes the final zero, so three characters are written as 8
// bytes.
void set_run_value(const std::optional<std::wstring>& value) {
  if (!value) {
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kRunValueName);
    return;
  }
  ::RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, kRunValueName, REG_SZ, value->c_str(),
                    static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t)));
}

// The bridge runs as a user who has never used quorvel, in the prefix's own AppData: what a
// user of this prefix kept there (and the Run value) is moved aside for the test and put back.
class WindowsBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    roaming_ = user_folder(L"APPDATA") / "quorvel";
    local_ = user_folder(L"LOCALAPPDATA") / "quorvel";
    // An unset variable gives an empty path; adding "quorvel" makes it a bare relative name
    // without a parent, which is what this catches before any folder is moved.
    ASSERT_FALSE(roaming_.parent_path().empty() || local_.parent_path().empty()) << "no AppData in this prefix";
    for (const auto& folder : {roaming_, local_}) {
      std::error_code ignored;
      if (std::filesystem::exists(folder)) std::filesystem::rename(folder, kept(folder), ignored);
    }
    // Read before it is cleared, because TearDown puts this copy back.
    saved_run_value_ = run_value();
    set_run_value(std::nullopt);
  }

  void TearDown() override {
    for (const auto& folder : {roaming_, local_}) {
      std::error_code ignored;
      // What the test wrote has to go first: a folder cannot be renamed onto one that still has
      // files in it.
      std::filesystem::remove_all(folder, ignored);
      if (std::filesystem::exists(kept(folder))) std::filesystem::rename(kept(folder), folder, ignored);
    }
    set_run_value(saved_run_value_);
  }

  // Lies beside the original, so moving it is a plain rename within one parent folder. The two
  // folders can share this name because their parents differ.
  static std::filesystem::path kept(const std::filesystem::path& folder) {
    return folder.parent_path() / "quorvel.kept-aside-by-bridge-test";
  }

  std::filesystem::path roaming_;
  std::filesystem::path local_;
  std::optional<std::wstring> saved_run_value_;
};

// Sorted, so the order of rows in the table does not matter, while the bridge's listing is
// compared as printed and has to be in sorted order itself. A command with two rows would appear
// twice.
std::vector<std::string> table_names() {
  std::vector<std::string> names;
  for (const auto& row : kBridgeCommandRows) names.emplace_back(row.command);
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(WindowsBridgeTest, EveryCommandOfTheTableIsAnsweredOnTheWindowsDesktop) {
  Bridge listing({"--desktop", "windows", "--list-commands"});
  ASSERT_TRUE(listing.started());
  EXPECT_EQ(listing.all_lines(), table_names()) << "the Windows bridge answers other commands than the table asks";
  EXPECT_EQ(listing.finish(), 0u);

  Bridge bridge;
  ASSERT_TRUE(bridge.started());
  for (const auto& row : kBridgeCommandRows) {
    SCOPED_TRACE(std::string(row.command) + " " + std::string(row.args));
    const Json answer = bridge.call_text(row.command, row.args);
    // Comparing the two booleans for inequality demands exactly one of them: an answer with both
    // fails, and so does one with neither.
    ASSERT_TRUE(answer.contains("ok") != answer.contains("err")) << answer.dump();
    // An unknown command is answered with an "err" as well, so a row that expects some error could
    // hide it; this check singles it out.
    EXPECT_NE(answer.value("err", ""), "command " + std::string(row.command) + " not found");
    // A row with an expected answer must match it whole, and that answer may be an error. A row
    // without one only has to succeed.
    if (!row.answer.empty()) {
      EXPECT_EQ(answer, Json::parse(row.answer)) << answer.dump();
    } else {
      EXPECT_TRUE(answer.contains("ok")) << answer.dump();
    }
  }
  EXPECT_EQ(bridge.finish(), 0u) << "end of input ends the bridge";
}

TEST_F(WindowsBridgeTest, RequestsAndAnswersAreBytesLikeOnLinux) {
  // In the C runtime's text mode a Ctrl+Z byte would end the input and every answer would
  // end in CR LF.
  LineProcess bridge(L"quorvel-bridge.exe", {"--desktop", "windows"});
  // JSON does not allow a raw control byte in a string, so this request is refused. Its answer
  // must still carry id 1, and the second request must still be read after it.
  ASSERT_TRUE(bridge.send("{\"id\":1,\"cmd\":\"prefs_save\",\"args\":{\"prefs\":{\"v\":\"a\x1A\"}}}"));
  ASSERT_TRUE(bridge.send(R"({"id":2,"cmd":"test_result","args":{"id":"t","result":"x"}})"));
  std::vector<std::string> answers;
  while (answers.size() < 2) {
    const auto line = bridge.read_line(kAnswerLimit);
    if (!line) break;
    // Events may come between the answers and are left out by a plain text search, which keeps the
    // answers as the raw lines they arrived in.
    if (line->find("\"event\"") == std::string::npos) answers.push_back(*line);
  }
  ASSERT_EQ(answers.size(), 2u) << "the input ended early";
  EXPECT_EQ(Json::parse(answers[0], nullptr, false)["id"], 1) << answers[0];
  EXPECT_TRUE(Json::parse(answers[0], nullptr, false).contains("err")) << answers[0];
  // Compared as text because JSON treats a carriage return as white space, so parsing would
  // overlook one.
  EXPECT_EQ(answers[1], R"({"id":2,"err":"The test seam is off in this build"})");
}

TEST_F(WindowsBridgeTest, SettingsAndTheSealedSessionStayInTheUsersAppDataForTheNextStart) {
  // The two-byte character checks that the text survives storage unchanged, and the digits 4711
  // are what the test later looks for in the sealed file.
  const std::string token = "{\"access_token\":\"t\xC3\xB6ken-4711\"}";
  {
    // This bridge has ended before the files are read and the next one starts, so whatever the
    // next one knows must have come from disk.
    Bridge bridge;
    EXPECT_EQ(bridge.call("prefs_save", {{"prefs", {{"fontScale", 1.25}, {"columns", {{"date", false}}}}}}),
              Json({{"ok", nullptr}}));
    EXPECT_EQ(bridge.call("set_dock", {{"mode", "left"}}), Json({{"ok", nullptr}}));
    EXPECT_EQ(bridge.call("session_set", {{"value", token}}), Json({{"ok", nullptr}}));
    EXPECT_EQ(bridge.finish(), 0u);
  }
  const auto settings = file_text(roaming_ / "settings.json");
  ASSERT_TRUE(settings) << "no settings.json under " << roaming_.string();
  const Json saved = Json::parse(*settings, nullptr, false);
  EXPECT_EQ(saved["dock"], "left") << *settings;
  // The page's preferences are stored whole under "panel", apart from the dock that is set by its
  // own command.
  EXPECT_EQ(saved["panel"], Json({{"columns", {{"date", false}}}, {"fontScale", 1.25}})) << *settings;
  const auto sealed = file_text(local_ / "session.bin");
  ASSERT_TRUE(sealed) << "no session.bin under " << local_.string();
  EXPECT_EQ(sealed->find("4711"), std::string::npos) << "the session is stored in the clear";

  Bridge next;
  EXPECT_EQ(next.call("prefs_load"), Json({{"ok", {{"columns", {{"date", false}}}, {"fontScale", 1.25}}}}));
  EXPECT_EQ(next.call("get_settings")["ok"]["dock"], "left");
  EXPECT_EQ(next.call("session_get"), Json({{"ok", token}}));
  EXPECT_EQ(next.call("session_delete"), Json({{"ok", nullptr}}));
  // Checked on disk before session_get asks again, so a bridge that merely forgot the session in
  // memory would fail here.
  EXPECT_FALSE(std::filesystem::exists(local_ / "session.bin"));
  EXPECT_EQ(next.call("session_get"), Json({{"ok", nullptr}}));
  EXPECT_EQ(next.finish(), 0u);
}

// The Run value starts the program beside the bridge (they are installed together), never
// the bridge.
TEST_F(WindowsBridgeTest, StartingAtSignInIsTheUsersRunValueForTheProgramBesideTheBridge) {
  Bridge bridge;
  // The answer is the resulting state, not just an acknowledgement: true here and false after
  // switching it off.
  EXPECT_EQ(bridge.call("set_autostart", {{"enabled", true}}), Json({{"ok", true}}));
  // The path is in quotes so that one with spaces stays a single word in front of --autostart.
  EXPECT_EQ(run_value(), L"\"" + testing::beside_this_program(L"quorvel.exe") + L"\" --autostart");
  EXPECT_EQ(bridge.call("get_settings")["ok"]["autostart"], true);
  EXPECT_EQ(bridge.call("set_autostart", {{"enabled", false}}), Json({{"ok", false}}));
  EXPECT_EQ(run_value(), std::nullopt);
  EXPECT_EQ(bridge.call("get_settings")["ok"]["autostart"], false);
  EXPECT_EQ(bridge.finish(), 0u);
}

TEST_F(WindowsBridgeTest, TheHotKeyIsRegisteredAndOneAnotherProgramHoldsIsAConflict) {
  // Another program's hot key, played by a thread of this test process: the bridge is
  // another process, so Windows refuses it the combination.
  constexpr int kHeldId = 31;
  std::promise<bool> registered;
  std::promise<void> release;
  // A hot key registered without a window belongs to the thread that registered it, and only that
  // thread can release it. So the holder stays blocked on the promise until the test is done.
  std::thread holder([&] {
    registered.set_value(::RegisterHotKey(nullptr, kHeldId, MOD_CONTROL | MOD_ALT, 'K') != FALSE);
    release.get_future().wait();
    ::UnregisterHotKey(nullptr, kHeldId);
  });
  // Waits for the outcome, so the combination is already taken, or known not to be, before the
  // bridge starts.
  const bool held = registered.get_future().get();

  Bridge bridge;
  // Sent by the bridge on its own after the start, with the combination it registers when no
  // settings exist.
  const auto first = bridge.wait_for_event("hotkey-status");
  ASSERT_TRUE(first) << "no hotkey-status event after the start";
  EXPECT_EQ((*first)["payload"], Json({{"combo", "Ctrl+Shift+E"}, {"active", true}, {"conflict", false},
                                       {"allowlist", Json::array()}}));
  if (held) {
    const Json taken = bridge.call("set_hotkey", {{"combo", "Ctrl+Alt+K"}});
    EXPECT_EQ(taken["ok"]["active"], false) << taken.dump();
    EXPECT_EQ(taken["ok"]["conflict"], true) << taken.dump();
  }
  // Going back to the first combination has to clear the conflict, and hotkey_status must then
  // report the same state as the command that set it.
  const Json back = bridge.call("set_hotkey", {{"combo", "Ctrl+Shift+E"}});
  EXPECT_EQ(back["ok"]["active"], true) << back.dump();
  EXPECT_EQ(back["ok"]["conflict"], false) << back.dump();
  EXPECT_EQ(bridge.call("hotkey_status")["ok"], back["ok"]);
  EXPECT_EQ(bridge.finish(), 0u);
  // Released only after the bridge has ended, so the combination stays taken during the conflict
  // check. The join has to come after this, as the holder waits for the promise.
  release.set_value();
  holder.join();
  ASSERT_TRUE(held) << "the test could not hold Ctrl+Alt+K itself";
}

TEST_F(WindowsBridgeTest, OurTextReachesThePracticeProgramsFieldThroughTheClipboard) {
  PracticeProcess practice;
  ASSERT_TRUE(practice.ready()) << practice.problem();
  Bridge bridge;
  const std::string text = "Temp 38.9 \xC2\xB0" "C\nRecheck in 2 weeks";

  ASSERT_EQ(bridge.call("copy_text", {{"text", text}}), Json({{"ok", true}}));
  // Reads the clipboard from the test's own process, so it sees what any other program would.
  WindowsClipboard user;
  ASSERT_TRUE(user.open(0));
  EXPECT_EQ(user.get_data(kCfUnicodeText), clipboard_text::encode(utf8::to_utf16(text)));
  for (const char* marker :
       {"ExcludeClipboardContentFromMonitorProcessing", "CanIncludeInClipboardHistory", "CanUploadToCloudClipboard"}) {
    // Each marker holds four zero bytes, a DWORD of 0.
    EXPECT_EQ(user.get_data(user.register_format(marker)), std::string(4, '\0')) << marker;
  }
  // Only one program can have the clipboard open at a time, so it is closed before the practice
  // program pastes.
  user.close();
  // Emptied first, so that the text found afterwards can only come from the paste.
  EXPECT_EQ(practice.command("set notes \"\""), "ok");
  EXPECT_EQ(practice.command("paste notes"), "ok");
  EXPECT_EQ(practice.field_text("notes"), text);

  EXPECT_EQ(bridge.call("clear_clipboard"), Json({{"ok", nullptr}}));
  EXPECT_FALSE(user.is_format_available(kCfUnicodeText)) << "our text stayed on the clipboard";
  EXPECT_EQ(bridge.finish(), 0u);
}

TEST_F(WindowsBridgeTest, AnInsertNamesTheFieldInFrontAndPlacesTheTextInIt) {
  if (under_wine()) {
    GTEST_SKIP() << "Wine has no UI Automation client, so the insertion worker runs without one and names no "
                    "field; the target rules run on the fake desktop, the insert with a stand-in client in "
                    "windows_insert_test.cpp";
  }
  PracticeProcess practice;
  ASSERT_TRUE(practice.ready()) << practice.problem();
  Bridge bridge;
  ASSERT_EQ(practice.command("focus entry"), "ok");
  Json target;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Asks again for up to 10 seconds until the bridge names the field that was just focused. The
  // comma expression in the condition pauses 50 ms and yields true, and it is reached only when
  // another round is due.
  do {
    target = bridge.call("get_target", {{"trigger", "button"}})["ok"];
  } while (target.value("fieldName", Json()) != "Subjective" && std::chrono::steady_clock::now() < give_up &&
           (::Sleep(50), true));
  EXPECT_EQ(target["process"], "quorvel-practice.exe") << target.dump();
  EXPECT_EQ(bridge.call("window_title", {{"hwnd", target["hwnd"]}}), Json({{"ok", "Practice records"}}));
  // The key from get_target goes back with the request, which ties the insert to the field that
  // was reported.
  const Json request = {{"text", "Plan: rest"}, {"trigger", "button"}, {"expectKey", target["key"]},
                        {"copyOnFail", true}};
  EXPECT_EQ(bridge.call("insert", {{"request", request}})["ok"]["result"], "inserted");
  EXPECT_EQ(practice.field_text("entry"), "Plan: rest");
  EXPECT_EQ(bridge.finish(), 0u);
}

TEST_F(WindowsBridgeTest, WithoutAnAutomationClientTheTextIsLeftOnTheClipboardToPasteByHand) {
  if (!under_wine()) GTEST_SKIP() << "Windows has a UI Automation client: the worker never runs without one there";
  PracticeProcess practice;
  ASSERT_TRUE(practice.ready()) << practice.problem();
  Bridge bridge;
  ASSERT_EQ(practice.command("focus entry"), "ok");
  EXPECT_EQ(bridge.call("get_target", {{"trigger", "button"}})["ok"]["reason"], "no-field");
  const Json request = {{"text", "Plan: rest"}, {"trigger", "button"}, {"expectKey", ""}, {"copyOnFail", true}};
  // The failed insert still reports copied as true, since the request asked for copyOnFail; the
  // paste below shows that the text really is there.
  EXPECT_EQ(bridge.call("insert", {{"request", request}}), Json({{"ok", {{"result", "no-field"}, {"copied", true}}}}));
  EXPECT_EQ(practice.field_text("entry"), "") << "nothing is pasted into a field that was not named";
  EXPECT_EQ(practice.command("paste entry"), "ok");
  EXPECT_EQ(practice.field_text("entry"), "Plan: rest");
  EXPECT_EQ(bridge.finish(), 0u);
}

// Looks for a visible badge that belongs to the given process, so one shown by another program
// does not count. The callback returns FALSE to stop at the first match, which makes EnumWindows
// itself return FALSE; the result is therefore taken from the window found. Without a match,
// *found becomes null.
bool badge_of(DWORD process, HWND* found) {
  struct Search {
    DWORD process;
    HWND window;
  } search{process, nullptr};
  ::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        wchar_t name[64] = {};
        ::GetClassNameW(window, name, 64);
        if (owner == s->process && std::wstring(name) == L"QuorvelBadge" && ::IsWindowVisible(window)) {
          s->window = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  *found = search.window;
  return search.window != nullptr;
}

TEST_F(WindowsBridgeTest, TheBadgeIsShownInALayeredTopmostWindowThatNeverTakesTheFocus) {
  Bridge bridge;
  ASSERT_EQ(bridge.call("show_badge", {{"text", "Inserted\nSubjective"}, {"tone", "success"}}), Json({{"ok", nullptr}}));
  HWND badge = nullptr;
  // The command's answer does not have to wait for the window to be visible, so the desktop is
  // searched every 20 ms for up to 5 seconds.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!badge_of(bridge.process_id(), &badge) && std::chrono::steady_clock::now() < give_up) ::Sleep(20);
  ASSERT_NE(badge, nullptr) << "no visible badge window of the bridge";
  const LONG_PTR ex_style = ::GetWindowLongPtrW(badge, GWL_EXSTYLE);
  // Masking first and comparing with the full set requires all three styles; a test for non-zero
  // would pass with any one of them.
  EXPECT_EQ(ex_style & (WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_NOACTIVATE),
            WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_NOACTIVATE);
  EXPECT_EQ(bridge.finish(), 0u);
}

TEST_F(WindowsBridgeTest, TheFakeDesktopPlaysASceneAndOtherDesktopsAreRefused) {
  Bridge fake({"--desktop", "fake", "--scene", QUORVEL_SOURCE_TREE "/scripts/demo/practice-desktop.json"});
  // The field name comes from the scene file, so this part needs neither a practice program nor a
  // UI Automation client.
  EXPECT_EQ(fake.call("get_target", {{"trigger", "button"}})["ok"]["fieldName"], "Subjective");
  EXPECT_EQ(fake.finish(), 0u);

  Bridge refused({"--desktop", "linux"});
  // No request is sent: the refusal shows in the exit code 2, where a normal end of input gives 0.
  EXPECT_EQ(refused.finish(), 2u);
}

}  // namespace
}  // namespace quorvel::platform::windows

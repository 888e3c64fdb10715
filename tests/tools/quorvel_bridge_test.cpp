// quorvel-bridge end to end: the built program, as a child process, speaking its line
// protocol on standard input and output.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/json.h"
#include "support/bridge_command_rows.h"
#include "support/temp_folder.h"
#include "tools/child_process.h"
#include "test_paths.h"

namespace quorvel {
namespace {

// Each test joins its requests into one text, one request to a line, hands it to play() and
// compares what answers() keeps of the output. gtest builds a new fixture for each test, so the
// folders under home_ start empty every time. Requests that must see each other's effect belong in
// the same play() call, since each call starts a new process with nothing in memory.
class QuorvelBridgeTest : public ::testing::Test {
 protected:
  // Plays `input` through one bridge process; each output line must be one JSON object.
  std::vector<Json> play(const std::string& input) {
    // run_child adds these two variables to the inherited environment, so both point into this
    // test's folder and not at the real ones of whoever runs the tests.
    const auto run = testing::run_child(QUORVEL_BRIDGE_EXE, {"--desktop", "fake"}, input,
                                        {{"APPDATA", (home_ / "roaming").string()},
                                         {"LOCALAPPDATA", (home_ / "local").string()}});
    // These checks are EXPECT and not ASSERT because a fatal gtest assertion needs a function
    // returning void, and play() returns the lines.
    EXPECT_FALSE(run.timed_out) << "the bridge did not end after its input ended";
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::vector<Json> lines;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);) {
      // The false turns parse exceptions off: a malformed line becomes a discarded value, for
      // which is_object() is false, so it is reported below with its text and the loop goes on to
      // the next line.
      Json message = Json::parse(line, nullptr, false);
      EXPECT_TRUE(message.is_object()) << "not one JSON object: " << line;
      lines.push_back(std::move(message));
    }
    return lines;
  }

  // Keeps the answers in output order and leaves out events, which are told apart by their "event"
  // key. The is_object() test comes first so that a line already reported by play() is dropped
  // here too.
  static std::vector<Json> answers(const std::vector<Json>& lines) {
    std::vector<Json> out;
    for (const auto& line : lines) {
      if (line.is_object() && !line.contains("event")) out.push_back(line);
    }
    return out;
  }

  testing::TempFolder home_;
};

// Answers are matched to requests by position, so this test also needs them to come back in the
// order asked. An answer to a blank line would break the count.
TEST_F(QuorvelBridgeTest, ALineThatIsNoRequestIsAnsweredUnderItsIdWhenOneCanBeRead) {
  struct Case {
    std::string line;
    Json id;  // null when the line shows no id
  };
  // The rows go from lines with no id at all to lines whose id must still be found. Row 3 has a
  // list where args must be an object, row 4 lacks its last closing brace and so is not valid
  // JSON, and row 5 has a zero byte and more text after a complete object.
  const std::vector<Case> bad = {
      {"not json at all", nullptr},
      {"[1, 2, 3]", nullptr},
      {"\"app_info\"", nullptr},
      {"{}", nullptr},
      {R"({"cmd":"app_info","args":{}})", nullptr},
      {R"({"id":1,"args":{}})", 1},
      {R"({"id":2,"cmd":5,"args":{}})", 2},
      {R"({"id":3,"cmd":"app_info","args":[]})", 3},
      {R"({"id":4,"cmd":"app_info","args":{})", 4},
      {std::string(R"({"id":5,"cmd":"app_info","args":{}})") + std::string(1, '\0') + "junk", 5},
  };
  std::string input;
  for (const auto& c : bad) input += c.line + "\n";
  input += "\n   \n";  // blank lines are skipped without an answer
  input += R"({"id":"after","cmd":"app_info","args":{}})" "\n";

  const auto got = answers(play(input));
  ASSERT_EQ(got.size(), bad.size() + 1);
  for (std::size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(bad[i].line);
    EXPECT_EQ(got[i]["id"], bad[i].id);
    ASSERT_TRUE(got[i].contains("err"));
    EXPECT_TRUE(got[i]["err"].is_string());
    EXPECT_FALSE(got[i]["err"].get<std::string>().empty());
    EXPECT_FALSE(got[i].contains("ok"));
  }
  // The session carries on after bad lines.
  EXPECT_EQ(got.back()["id"], "after");
  EXPECT_TRUE(got.back().contains("ok"));
}

TEST_F(QuorvelBridgeTest, AStringCutInsideAnEmojiIsStoredWithAReplacementCharacter) {
  const auto got = answers(play(
      R"({"id":1,"cmd":"prefs_save","args":{"prefs":{"draft":"Temp 38.9 \ud83d"}}})" "\n"
      R"({"id":2,"cmd":"prefs_load","args":{}})" "\n"));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]["id"], 1);
  EXPECT_TRUE(got[0]["ok"].is_null()) << got[0].dump();
  EXPECT_EQ(got[1]["ok"]["draft"], "Temp 38.9 \xEF\xBF\xBD");
}

TEST_F(QuorvelBridgeTest, AnOversizedLineIsRefusedUnderItsIdAndTheSessionCarriesOn) {
  // The value is 17 << 20 = 17,825,792 bytes, above the limit of 16 << 20 = 16,777,216. The id
  // stands at the start of the line, ahead of the oversized value, and must still come back in the
  // refusal.
  const std::string huge = R"({"id":"big","cmd":"prefs_save","args":{"prefs":{"v":")" +
                           std::string((std::size_t{17} << 20), 'x') + "\"}}}\n";
  const auto got = answers(play(huge + R"({"id":"next","cmd":"prefs_load","args":{}})" "\n"));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]["id"], "big");
  EXPECT_EQ(got[0]["err"], "the request is larger than the 16 MiB limit");
  EXPECT_EQ(got[1]["id"], "next");
  // The empty object shows that the refused save left no preferences behind.
  EXPECT_EQ(got[1]["ok"], Json::object()) << "nothing was saved";
}

TEST_F(QuorvelBridgeTest, RefusesDeepNestingWithoutCrashing) {
  // 200,000 open brackets would exhaust the stack of a parser that recurses without a limit, which
  // would show as a failed exit code in play().
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  // Brackets inside strings are text, not nesting.
  const std::string bracket_text = "\"" + std::string(2000, '[') + "\"";
  const std::string input = R"({"id":1,"cmd":"prefs_save","args":{"prefs":{"v":)" + deep + "}}}\n" +
                            R"({"id":2,"cmd":"test_result","args":{"id":"x","result":)" +
                            bracket_text + "}}\n";
  const auto got = answers(play(input));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]["id"], 1);
  EXPECT_EQ(got[0]["err"], "the request is nested too deeply");
  EXPECT_EQ(got[1]["id"], 2);
  // This refusal comes from the command itself, so the 2,000 unmatched brackets inside the string
  // got past the nesting check.
  EXPECT_EQ(got[1]["err"], "The test seam is off in this build");
}

TEST_F(QuorvelBridgeTest, EchoesIdsOfEveryJsonType) {
  // An id is any JSON value and must come back equal, including null, false and the empty string,
  // which a plain test for "no id" could mistake for a missing one. 18446744073709551615 is the
  // largest unsigned 64-bit number and would change if it went through a double.
  const std::vector<Json> ids = {
      Json(7),        Json(-1.5),           Json("x-1"),         Json(""),
      Json(nullptr),  Json(true),           Json(false),         Json::array({1, "a", nullptr}),
      Json::object({{"k", Json::object({{"n", 1}})}}),           Json(18446744073709551615ull),
      Json("h\xC3\xA9llo \xE2\x9C\x93"),
  };
  std::string input;
  for (const auto& id : ids) {
    // dump() without an indent writes no line breaks, so each request stays on one line as the
    // protocol needs.
    input += Json{{"id", id}, {"cmd", "app_info"}, {"args", Json::object()}}.dump() + "\n";
  }
  const auto got = answers(play(input));
  ASSERT_EQ(got.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(got[i]["id"], ids[i]) << got[i].dump();
    EXPECT_EQ(got[i]["ok"]["scheme"], "quorvel");
  }
}

TEST_F(QuorvelBridgeTest, AnswersUnknownNamesAndRefusalsByTheirOwnId) {
  // The first name differs from app_info only in case and must not match it. The second request
  // lacks its result, which the error must name; the third is complete and so gets as far as the
  // command's own refusal.
  const auto got = answers(play(
      R"({"id":1,"cmd":"App_Info","args":{}})" "\n"
      R"({"id":2,"cmd":"test_result","args":{"id":"t"}})" "\n"
      R"({"id":3,"cmd":"test_result","args":{"id":"t","result":[1]}})" "\n"));
  ASSERT_EQ(got.size(), 3u);
  std::map<int, std::string> errors;
  // Errors are collected by id, so the order of the answers does not matter here. An answer
  // without "err" is stored as an empty text.
  for (const auto& answer : got) errors[answer["id"].get<int>()] = answer.value("err", "");
  EXPECT_FALSE(errors[1].empty());
  EXPECT_NE(errors[2].find("result"), std::string::npos) << errors[2];
  EXPECT_EQ(errors[3], "The test seam is off in this build");
}

TEST_F(QuorvelBridgeTest, EndOfInputExitsZeroAfterAnsweringEverythingInFlight) {
  // Asynchronous calls still running when input ends must all be answered before the exit.
  constexpr int kAsyncCalls = 40;
  std::string input;
  for (int i = 0; i < kAsyncCalls; ++i) {
    input += Json{{"id", i}, {"cmd", "signature"}, {"args", Json::object()}}.dump() + "\n";
  }
  input += R"({"id":"last","cmd":"app_info","args":{}})";  // no final newline either

  const auto got = answers(play(input));
  std::map<std::string, int> seen;
  for (const auto& answer : got) {
    EXPECT_TRUE(answer.contains("ok") || answer.contains("err")) << answer.dump();
    // The key is the id as JSON text, so the number 7 is counted under 7 while the string id keeps
    // its quotes, as in "last" below.
    ++seen[answer["id"].dump()];
  }
  // Forty asynchronous calls and the last line make 41 different ids. Together with the counts of
  // 1 below this rules out both a lost and a repeated answer, while leaving the order free.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kAsyncCalls + 1));
  for (int i = 0; i < kAsyncCalls; ++i) EXPECT_EQ(seen[std::to_string(i)], 1) << "id " << i;
  EXPECT_EQ(seen["\"last\""], 1);
}

// The Windows session under Wine asks every row of bridge_command_rows.h once: the Linux
// bridge's own list must be exactly those rows, so a command added here without a Windows
// row (or a row left over from a command that went) shows.
TEST(LinuxBridgeCommandList, IsExactlyTheCommandsTheWindowsSessionAsks) {
  testing::TempFolder home;
  // This run gets no input: with --list-commands the program's output is plain command names, one
  // to a line, and not JSON, so play() is not used.
  const auto run = testing::run_child(QUORVEL_BRIDGE_EXE, {"--desktop", "linux", "--list-commands"}, "",
                                      {{"APPDATA", (home / "roaming").string()},
                                       {"LOCALAPPDATA", (home / "local").string()},
                                       {"XDG_CONFIG_HOME", (home / "config").string()}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::vector<std::string> listed;
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line);) listed.push_back(line);
  std::vector<std::string> rows;
  for (const auto& row : testing::kBridgeCommandRows) rows.emplace_back(row.command);
  // Only the rows are sorted. The bridge must therefore print its list already in order, and a
  // name that appears twice on one side only also fails the comparison.
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(listed, rows);
}

}  // namespace
}  // namespace quorvel

// The insertion commands through the registry, on a desktop without automation: the worker
// runs degraded, so these cover argument decoding, the text limit and the answers of a
// worker that cannot inspect anything or is gone.

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "app/command_table.h"
#include "app/services.h"
#include "bridge/registry.h"
#include "support/recorded_events.h"

namespace quorvel::insert {
namespace {

// Calls the insertion commands by name on a default-made platform and checks their exact answers
// and error texts. Services start on that platform and a recording sink, the commands are
// registered on them, and call() waits for each callback answer. Bad arguments come back as
// errors, while a worker that is degraded or stopped still gives an ok answer whose result or
// reason tells what happened. Teardown stops the runtime before the services its handlers use.
class InsertCommandsTest : public ::testing::Test {
 protected:
  InsertCommandsTest() : registry(runtime) {
    services = app::start_services(platform, sink);
    app::register_commands(registry, *services);
  }
  ~InsertCommandsTest() override {
    runtime.shutdown();
    app::shutdown_services(*services);
  }

  bridge::Answer call(std::string_view name, const Json& args) {
    // The promise lives in this frame and is set through a reference; the wait on its future keeps
    // the frame alive until the callback has run.
    std::promise<bridge::Answer> answer;
    registry.dispatch(name, args, [&](bridge::Answer a) { answer.set_value(std::move(a)); });
    return answer.get_future().get();
  }

  // Builds well-formed arguments, so a test varies only what it is about. The key 1:2 names no
  // real target, which does not matter here because the worker finds no field to compare it with.
  static Json request(std::string text, const char* trigger = "button", bool copy = false) {
    return Json{{"request",
                 {{"text", std::move(text)},
                  {"trigger", trigger},
                  {"expectKey", "1:2"},
                  {"copyOnFail", copy}}}};
  }

  // Declaration order matters: registry is built from runtime, so runtime must come first.
  // Destruction runs the other way, releasing services before the sink and platform they were
  // started with.
  platform::Platform platform;
  quorvel::testing::RecordedEvents sink;
  bridge::AsyncRuntime runtime;
  bridge::Registry registry;
  std::unique_ptr<app::Services> services;
};

TEST_F(InsertCommandsTest, MalformedRequestsAreRefusedBeforeTheHandler) {
  struct Case {
    Json args;
    // Either a whole message or only the part after the prefix; the loop tells them apart by the
    // opening words.
    const char* error;
  };
  const std::string prefix = "invalid args `request` for command `insert`: ";
  // Each row after the first two drops or mistypes one key of an otherwise complete request, so
  // the error can name only that key. An empty expectKey counts as present.
  const Case cases[] = {
      {Json::object(), "invalid args `request` for command `insert`: missing required key request"},
      {{{"request", "text"}}, "expected an InsertRequest object, found string"},
      {{{"request", {{"trigger", "hotkey"}, {"expectKey", ""}, {"copyOnFail", false}}}},
       "missing required key text"},
      {{{"request", {{"text", "a"}, {"expectKey", ""}, {"copyOnFail", false}}}},
       "missing required key trigger"},
      {{{"request", {{"text", "a"}, {"trigger", "hotkey"}, {"copyOnFail", false}}}},
       "missing required key expectKey"},
      {{{"request", {{"text", "a"}, {"trigger", "hotkey"}, {"expectKey", ""}}}},
       "missing required key copyOnFail"},
      {{{"request",
         {{"text", 5}, {"trigger", "hotkey"}, {"expectKey", ""}, {"copyOnFail", false}}}},
       "text must be a string, found number"},
      {{{"request",
         {{"text", "a"}, {"trigger", nullptr}, {"expectKey", ""}, {"copyOnFail", false}}}},
       "trigger must be a string, found null"},
      {{{"request",
         {{"text", "a"}, {"trigger", "button"}, {"expectKey", 7}, {"copyOnFail", true}}}},
       "expectKey must be a string, found number"},
      {{{"request",
         {{"text", "a"}, {"trigger", "button"}, {"expectKey", ""}, {"copyOnFail", "yes"}}}},
       "copyOnFail must be a boolean, found string"},
  };
  for (const auto& c : cases) {
    const auto answer = call("insert", c.args);
    ASSERT_FALSE(answer.ok()) << c.args.dump();
    // rfind with position 0 can match only at the start, so this is a starts-with test.
    const std::string expected = std::string(c.error).rfind("invalid args", 0) == 0
                                     ? std::string(c.error)
                                     : prefix + c.error;
    EXPECT_EQ(answer.error(), expected) << c.args.dump();
  }
}

TEST_F(InsertCommandsTest, TextLimitCountsUtf16UnitsWithEmojiAsTwo) {
  const std::string emoji = "\xF0\x9F\x90\xB6";  // a dog face: two UTF-16 units
  struct Case {
    std::string text;
    bool accepted;
  };
  // The limit is 100000 units. 99998 letters plus an emoji make exactly 100000 and pass, though
  // they take 100002 bytes; 99999 plus an emoji make 100001 and fail. The last row is 100001 bytes
  // but 100000 units, so counting bytes would wrongly refuse it.
  const Case cases[] = {
      {std::string(100000, 'a'), true},
      {std::string(100001, 'a'), false},
      {std::string(99998, 'a') + emoji, true},
      {std::string(99999, 'a') + emoji, false},
      {std::string(99999, 'a') + "\xC3\xA9", true},  // é is one unit
  };
  for (const auto& c : cases) {
    // Text over the limit is an error answer, not an insert result; accepted text gets as far as
    // the worker.
    const auto answer = call("insert", request(c.text));
    if (c.accepted) {
      ASSERT_TRUE(answer.ok()) << answer.error();
      // Without automation nothing can be inspected: the answer is no-field.
      EXPECT_EQ(answer->dump(), R"({"result":"no-field","copied":false})");
    } else {
      ASSERT_FALSE(answer.ok());
      EXPECT_EQ(answer.error(), "text is too long");
    }
  }
}

TEST_F(InsertCommandsTest, WithoutAutomationTargetsAreEmptyAndNoAnchor) {
  const auto target = call("get_target", {{"trigger", "hotkey"}});
  ASSERT_TRUE(target.ok());
  EXPECT_EQ(target->dump(),
            R"({"kind":"none","reason":"no-field","key":"","windowKey":"","hwnd":0,)"
            R"("process":null,"remote":false,"fieldName":null})");
  // The trigger is required and must be a string, even where no target could be found anyway.
  EXPECT_FALSE(call("get_target", Json::object()).ok());
  EXPECT_FALSE(call("get_target", {{"trigger", 1}}).ok());
  services->insert_worker->focus_changed();  // dropped, and nothing breaks
  EXPECT_EQ(services->insert_worker->request_anchor(std::chrono::milliseconds(500)), std::nullopt);
}

TEST_F(InsertCommandsTest, AGoneWorkerAnswersChangedAndAnEmptyTarget) {
  // Stopped before the calls, so the commands must answer without a worker. The result is changed,
  // where a degraded worker gives no-field, and nothing is copied although copyOnFail is true.
  services->insert_worker->stop();
  const auto outcome = call("insert", request("Temp 38.9", "hotkey", true));
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->dump(), R"({"result":"changed","copied":false})");
  const auto target = call("get_target", {{"trigger", "button"}});
  ASSERT_TRUE(target.ok());
  EXPECT_EQ((*target)["reason"], "no-field");
  EXPECT_EQ((*target)["key"], "");
}

TEST_F(InsertCommandsTest, WindowTitleArgumentMustBeASigned64BitInteger) {
  struct Case {
    Json hwnd;
    bool accepted;
  };
  // 9223372036854775807 is the largest signed 64-bit value and passes; one more is held as
  // unsigned and is refused. 5.0 is refused although it is whole, because JSON keeps it as a
  // floating-point number.
  const Case cases[] = {
      {0, true},
      {-5, true},
      {Json(std::int64_t{9223372036854775807}), true},
      {Json(std::uint64_t{9223372036854775808ull}), false},
      {1.5, false},
      {5.0, false},
      {"65800", false},
      {nullptr, false},
  };
  for (const auto& c : cases) {
    const auto answer = call("window_title", {{"hwnd", c.hwnd}});
    // Acceptance is about the argument's type and range only: zero and negative handles pass and
    // simply have no title.
    EXPECT_EQ(answer.ok(), c.accepted) << c.hwnd.dump();
    if (answer.ok()) {
      EXPECT_TRUE(answer->is_null());  // no latest target yet
    }
  }
  EXPECT_FALSE(call("window_title", Json::object()).ok());
}

}  // namespace
}  // namespace quorvel::insert

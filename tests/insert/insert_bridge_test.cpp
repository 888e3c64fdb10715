// get_target and insert end to end: through the command registry on a virtual-time scene,
// and through the built quorvel-bridge on the same scene file in real time.

#include <gtest/gtest.h>

#include <future>
#include <sstream>

#include "app/command_table.h"
#include "bridge/registry.h"
#include "insert_scene_fixture.h"
#include "tools/child_process.h"
#include "test_paths.h"

namespace quorvel::insert::testing {
namespace {

// Sends get_target and insert by name and checks the JSON answers, feeding the key from get_target
// into insert as expectKey. The fixture loads the scene, builds a registry on its own runtime and
// registers the commands on the scene's services; call() turns the callback answer into a blocking
// one. The last test uses none of that: it starts the bridge program as a child, writes one
// request per line and matches the answers by id.
class InsertRegistryTest : public InsertSceneTest {
 protected:
  void SetUp() override {
    // load() comes first because it provides the services that the command registration
    // dereferences.
    load();
    registry = std::make_unique<bridge::Registry>(runtime);
    app::register_commands(*registry, *services);
  }
  // Stops the runtime while the registry and services still exist; registry is declared after
  // runtime, so it would otherwise be destroyed while the runtime was still up.
  void TearDown() override { runtime.shutdown(); }

  bridge::Answer call(std::string_view name, const Json& args) {
    std::promise<bridge::Answer> answer;
    // The callback captures the promise by reference; get() below keeps this stack frame alive
    // until the answer is set. A command that never answered would hang the test here.
    registry->dispatch(name, args, [&](bridge::Answer a) { answer.set_value(std::move(a)); });
    return answer.get_future().get();
  }

  bridge::AsyncRuntime runtime;
  std::unique_ptr<bridge::Registry> registry;
};

TEST_F(InsertRegistryTest, GetTargetThenInsertWithItsKey) {
  const auto target = call("get_target", {{"trigger", "hotkey"}});
  ASSERT_TRUE(target.ok()) << target.error();
  EXPECT_EQ((*target)["kind"], "field");
  // The trigger differs from the one given to get_target: the insert is tied to the target by its
  // key, not by the trigger.
  const Json request = {{"text", "Temp 38.9"},
                        {"trigger", "button"},
                        {"expectKey", (*target)["key"]},
                        {"copyOnFail", false}};
  const auto outcome = call("insert", {{"request", request}});
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->dump(), R"({"result":"inserted","copied":false})");
  EXPECT_EQ(desk().field_text(kPractice), u"Seen today.Temp 38.9");
}

TEST_F(InsertRegistryTest, TwoGetTargetCallsInFlightBothAnswer) {
  // Both requests are dispatched before either answer is awaited, so the second does not depend on
  // the first being collected. Nothing in the scene changes between them, so the answers must be
  // equal.
  std::promise<bridge::Answer> first, second;
  registry->dispatch("get_target", {{"trigger", "button"}},
                     [&](bridge::Answer a) { first.set_value(std::move(a)); });
  registry->dispatch("get_target", {{"trigger", "button"}},
                     [&](bridge::Answer a) { second.set_value(std::move(a)); });
  const auto a = first.get_future().get();
  const auto b = second.get_future().get();
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(*a, *b);
}

TEST_F(InsertRegistryTest, ElevatedTargetThroughTheRegistry) {
  desk().bring_to_front(kElevated);
  const auto target = call("get_target", {{"trigger", "hotkey"}});
  ASSERT_TRUE(target.ok());
  // Comparing the dumped text pins the order of the keys and the null fieldName as well as the
  // values.
  EXPECT_EQ(
      target->dump(),
      R"({"kind":"none","reason":"elevated","key":"67000:none","windowKey":"67000:regedit.exe",)"
      R"("hwnd":67000,"process":"regedit.exe","remote":false,"fieldName":null})");
  // expectKey repeats the key just answered, so the refusal comes from the elevated window and not
  // from a key mismatch.
  const auto outcome = call("insert", {{"request",
                                        {{"text", "x"},
                                         {"trigger", "hotkey"},
                                         {"expectKey", "67000:none"},
                                         {"copyOnFail", false}}}});
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->dump(), R"({"result":"elevated","copied":false})");
}

TEST(InsertThroughTheBridge, GetTargetAndInsertOnASceneFile) {
  const std::string scene = std::string(QUORVEL_TEST_DATA_DIR) + "/scenes/insert_practice.json";
  // The third request lacks both expectKey and copyOnFail; the expected error names only
  // expectKey.
  const std::string input =
      R"({"id":1,"cmd":"get_target","args":{"trigger":"hotkey"}})"
      "\n"
      R"({"id":2,"cmd":"insert","args":{"request":{"text":"Temp 38.9","trigger":"button","expectKey":"65800:42.1234.4.5","copyOnFail":false}}})"
      "\n"
      R"({"id":3,"cmd":"insert","args":{"request":{"text":"x","trigger":"button"}}})"
      "\n";
  const auto run =
      quorvel::testing::run_child(QUORVEL_BRIDGE_EXE, {"--desktop", "fake", "--scene", scene},
                                  input, {}, std::chrono::seconds(20));
  ASSERT_FALSE(run.timed_out);
  ASSERT_EQ(run.exit_code, 0) << run.err;

  // Keyed by id, so the order of the output lines does not matter. Messages without a numeric id
  // must still be JSON objects but are then skipped.
  std::map<int, Json> answers;
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line);) {
    // With exceptions off, a bad line parses to a discarded value, which is not an object, so the
    // next check fails and prints the line.
    Json message = Json::parse(line, nullptr, false);
    ASSERT_TRUE(message.is_object()) << line;
    if (message.contains("id") && message["id"].is_number())
      answers[message["id"].get<int>()] = message;
  }
  ASSERT_EQ(answers.size(), 3u) << run.out;
  EXPECT_EQ(
      answers[1].dump(),
      R"({"id":1,"ok":{"kind":"field","key":"65800:42.1234.4.5","windowKey":"65800:Cornerstone.exe",)"
      R"("hwnd":65800,"process":"Cornerstone.exe","remote":false,"fieldName":"Subjective"}})");
  EXPECT_EQ(answers[2].dump(), R"({"id":2,"ok":{"result":"inserted","copied":false}})");
  EXPECT_EQ(
      answers[3].dump(),
      R"({"id":3,"err":"invalid args `request` for command `insert`: missing required key expectKey"})");
}

}  // namespace
}  // namespace quorvel::insert::testing

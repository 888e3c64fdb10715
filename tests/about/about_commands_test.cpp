#include "about/about_commands.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "about/recording_system.h"
#include "common/build_config.h"

namespace quorvel::about {
namespace {

class AboutCommandsTest : public ::testing::Test {
 protected:
  AboutCommandsTest() : registry(runtime) { register_about_commands(registry, system); }

  bridge::Answer call(std::string_view name, const Json& args) {
    std::promise<bridge::Answer> answer;
    registry.dispatch(name, args, [&](bridge::Answer a) { answer.set_value(std::move(a)); });
    return answer.get_future().get();
  }

  std::unique_ptr<testing::RecordingSystem> owned_system = std::make_unique<testing::RecordingSystem>();
  testing::RecordingSystem* system = owned_system.get();
  bridge::AsyncRuntime runtime;
  bridge::Registry registry;
};

TEST_F(AboutCommandsTest, AppInfoAnswersItsThreeMembersInOrder) {
  const auto answer = call("app_info", Json::object());
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer->dump(),
            std::string(R"({"version":"1.0.1","buildEnv":")") + build::kBuildEnv + R"(","scheme":"quorvel"})");
}

TEST_F(AboutCommandsTest, SignatureChecksTheOwnExecutableEveryTime) {
  system->verdict = {platform::TrustVerdict::Signed, "Quorvel Clinic Software", std::string(40, 'A')};
  auto answer = call("signature", Json::object());
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer->dump(), std::string(R"({"state":"signed","publisher":"Quorvel Clinic Software",)") +
                                R"("thumbprint":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"})");

  system->verdict = {platform::TrustVerdict::Invalid, {}, {}};
  answer = call("signature", Json::object());
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer->dump(), R"({"state":"invalid"})");
  // Nothing cached: the file was checked on both calls.
  EXPECT_EQ(system->verified(), (std::vector<std::filesystem::path>{"/opt/quorvel/quorvel.exe",
                                                                    "/opt/quorvel/quorvel.exe"}));
}

TEST_F(AboutCommandsTest, OpenExternalOpensNormalisedHttpsAndRefusesTheRest) {
  auto answer = call("open_external", {{"url", "HTTPS://Notes.Example.COM/Visit?id=7"}});
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_TRUE(answer->is_null());
  answer = call("open_external", {{"url", "http://notes.example.com/"}});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "Only https links open from quorvel");
  EXPECT_EQ(system->opened(), std::vector<std::string>{"https://notes.example.com/Visit?id=7"});
}

TEST_F(AboutCommandsTest, OpenExternalPassesTheSystemFailureOn) {
  system->open_failure = "No application is registered for https links";
  const auto answer = call("open_external", {{"url", "https://example.com"}});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "No application is registered for https links");
}

TEST_F(AboutCommandsTest, TestResultIsAlwaysClosedButDecodesFirst) {
  for (const Json& result : {Json(nullptr), Json(42), Json("ok"), Json::object({{"a", 1}}),
                             Json::array({1, "two"})}) {
    const auto answer = call("test_result", {{"id", "t-1"}, {"result", result}});
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), "The test seam is off in this build") << result.dump();
  }
  struct Case {
    Json args;
    std::string refusal;
  };
  const Case refusals[] = {
      {{{"id", "t-1"}}, "invalid args `result` for command `test_result`: missing required key result"},
      {{{"result", 1}}, "invalid args `id` for command `test_result`: missing required key id"},
      {{{"id", 7}, {"result", 1}},
       "invalid args `id` for command `test_result`: expected a string, found number"},
  };
  for (const auto& c : refusals) {
    const auto answer = call("test_result", c.args);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), c.refusal);
  }
}

TEST(AboutCommandsWithoutSystem, AnswerInsteadOfCrashing) {
  bridge::AsyncRuntime runtime;
  bridge::Registry registry(runtime);
  register_about_commands(registry, nullptr);
  for (const auto& [name, args] : {std::pair{"signature", Json::object()},
                                   std::pair{"open_external", Json{{"url", "https://a.example"}}}}) {
    std::promise<bridge::Answer> answer;
    registry.dispatch(name, args, [&](bridge::Answer a) { answer.set_value(std::move(a)); });
    const auto result = answer.get_future().get();
    EXPECT_FALSE(result.ok()) << name;
  }
  std::promise<bridge::Answer> refused;
  registry.dispatch("open_external", {{"url", "http://a.example"}},
                    [&](bridge::Answer a) { refused.set_value(std::move(a)); });
  EXPECT_EQ(refused.get_future().get().error(), "Only https links open from quorvel");
}

}  // namespace
}  // namespace quorvel::about

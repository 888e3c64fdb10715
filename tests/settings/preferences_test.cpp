/*
 * Drives load_preferences and save_preferences against a SettingsStore in a temporary folder, and
 * checks both the answers and the file behind them. The fixture loads the store before a test body
 * starts. A refused save must leave the preferences and the file's bytes as they were. Once the
 * store's lock is poisoned, loading answers an empty object and saving fails.
 */
#include "settings/preferences.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_system.h"
#include "settings/json_values.h"
#include "settings/settings_file.h"
#include "support/temp_folder.h"

namespace quorvel::settings {
namespace {

using quorvel::testing::read_file;
using quorvel::testing::TempFolder;

class PreferencesTest : public ::testing::Test {
 protected:
  PreferencesTest() : system(temp.path()), store(system, temp / "quorvel" / "settings.json") {
    store.load();
  }
  // The order of these members matters: they are built from top to bottom, and system and store
  // both take paths inside temp.
  TempFolder temp;
  platform::fake::FakeSystem system;
  SettingsStore store;
};

TEST_F(PreferencesTest, FirstStartAnswersAnEmptyObject) {
  EXPECT_EQ(load_preferences(store), Json::object());
}

TEST_F(PreferencesTest, SaveReplacesTheWholeObjectAndKeysComeBackSorted) {
  ASSERT_TRUE(save_preferences(store, Json::parse(R"({"zoom":2,"compact":true})")));
  ASSERT_TRUE(save_preferences(
      store, Json::parse(R"({"zoom":3,"\u00e9":1,"Z":{"y":[{"b":1,"a":2}],"x":null},"_":"u"})")));
  // Keys sort by byte value at each object level: Z (5A), _ (5F), z (7A), then é, whose UTF-8 form
  // starts with C3.
  EXPECT_EQ(load_preferences(store).dump(),
            R"({"Z":{"x":null,"y":[{"a":2,"b":1}]},"_":"u","zoom":3,"é":1})");
  const auto on_disk = parse_settings_file(*read_file(store.path()));
  EXPECT_EQ(on_disk->panel.count("compact"), 0u) << "keys absent from the new object are gone";
  EXPECT_EQ(on_disk->panel, store.snapshot().panel);
}

TEST_F(PreferencesTest, RefusesWhatCannotBeStoredAndChangesNothing) {
  ASSERT_TRUE(save_preferences(store, Json::parse(R"({"zoom":2})")));
  const auto bytes = read_file(store.path());
  Json too_deep = Json::array();
  // Starts from one array and wraps it kMaxPreferenceDepth times, which makes one level more than
  // the limit.
  for (std::size_t i = 1; i < kMaxPreferenceDepth + 1; ++i) too_deep = Json::array({too_deep});
  struct Case {
    const char* name;
    Json prefs;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"an array", Json::array({1}), "the preferences must be a JSON object"},
      {"null", Json(nullptr), "the preferences must be a JSON object"},
      {"nested too deep", Json{{"deep", too_deep}}, "the preferences are nested too deeply to be saved"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Status saved = save_preferences(store, c.prefs);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), c.error);
    EXPECT_EQ(load_preferences(store), Json::parse(R"({"zoom":2})"));
    EXPECT_EQ(read_file(store.path()), bytes);
  }
  Json deepest_allowed = Json::array();
  // One wrap fewer than above gives exactly kMaxPreferenceDepth arrays, and the object around them
  // does not count against the limit.
  for (std::size_t i = 1; i < kMaxPreferenceDepth; ++i) deepest_allowed = Json::array({deepest_allowed});
  EXPECT_TRUE(save_preferences(store, Json{{"deep", deepest_allowed}}));
  EXPECT_EQ(parse_settings_file(*read_file(store.path()))->panel.at("deep"), deepest_allowed);
}

TEST_F(PreferencesTest, PoisonedLockLoadsEmptyAndRefusesSaves) {
  ASSERT_TRUE(save_preferences(store, Json::parse(R"({"zoom":2})")));
  (void)store.change([](Settings&) { throw std::runtime_error("boom"); });
  // The exception thrown inside change poisoned the lock, so even the zoom saved before it is no
  // longer answered.
  EXPECT_EQ(load_preferences(store), Json::object());
  const Status saved = save_preferences(store, Json::object());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "settings lock poisoned");
}

}  // namespace
}  // namespace quorvel::settings

/*
 * Exercises the functions that change single settings: each checks its input, updates the
 * SettingsStore and writes the file, or answers an error and leaves both alone. The tests
 * therefore compare the store's snapshot with the parsed file after a success, and the file's
 * bytes before and after a refusal. Autostart involves a second party, the system's registration,
 * so those tests also make the fake system fail at enabling, at querying or at writing the file.
 */
#include "settings/settings_changes.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_system.h"
#include "settings/allowlist.h"
#include "settings/settings_file.h"
#include "support/temp_folder.h"

namespace quorvel::settings {
namespace {

using quorvel::testing::read_file;
using quorvel::testing::TempFolder;
using quorvel::testing::write_file;

class SettingsChangesTest : public ::testing::Test {
 protected:
  SettingsChangesTest() : system(temp.path()), store(system, temp / "quorvel" / "settings.json") {
    store.load();
  }

  // Empty when there is no file, so a test can also check that nothing was ever written.
  std::optional<std::string> file_bytes() { return read_file(store.path()); }

  // Declared first because system and store are built from paths inside it.
  TempFolder temp;
  platform::fake::FakeSystem system;
  SettingsStore store;
};

// For example, a count of 2 gives program0.exe and program1.exe. The names are distinct, so the
// length of the list is exactly the count.
std::vector<std::string> numbered_names(int count, const char* suffix = ".exe") {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("program" + std::to_string(i) + suffix);
  return names;
}

TEST(AllowlistRules, ValidationAndDeduplication) {
  struct Case {
    const char* name;
    std::vector<std::string> input;
    std::optional<std::vector<std::string>> stored;  // nullopt: refused
  };
  auto twenty_one_with_duplicates = numbered_names(20);
  // Differs from program0.exe only in case. Dropping it would leave twenty names, so the refusal
  // shows that the limit is applied before duplicates are removed.
  twenty_one_with_duplicates.push_back("PROGRAM0.EXE");
  // Two limits are tested from both sides: twenty names pass and twenty-one do not, and 256
  // letters plus the four bytes of .exe make 260, which passes, while 261 does not. In the order
  // case a.EXE repeats A.exe and B.EXE repeats b.exe, so b.exe, A.exe and c.exe remain. The
  // letters é and É stay two entries because only ASCII is compared without case.
  const std::vector<Case> cases = {
      {"empty list", {}, std::vector<std::string>{}},
      {"one program", {"Cornerstone.exe"}, std::vector<std::string>{"Cornerstone.exe"}},
      {"twenty names", numbered_names(20), numbered_names(20)},
      {"twenty-one names", numbered_names(21), std::nullopt},
      {"twenty-one counted before duplicates are dropped", twenty_one_with_duplicates, std::nullopt},
      {"case-only duplicate keeps the first spelling",
       {"Cornerstone.exe", "CORNERSTONE.EXE"},
       std::vector<std::string>{"Cornerstone.exe"}},
      {"order kept, later duplicates dropped",
       {"b.exe", "A.exe", "a.EXE", "B.EXE", "c.exe"},
       std::vector<std::string>{"b.exe", "A.exe", "c.exe"}},
      {"suffix in any ASCII case", {"avimark.EXE", "x.ExE"}, std::vector<std::string>{"avimark.EXE", "x.ExE"}},
      {"non-ASCII letters are not case-folded",
       {"\xC3\xA9.exe", "\xC3\x89.exe"},
       std::vector<std::string>{"\xC3\xA9.exe", "\xC3\x89.exe"}},
      {"nothing trimmed", {" a.exe"}, std::vector<std::string>{" a.exe"}},
      {"the suffix alone", {".exe"}, std::vector<std::string>{".exe"}},
      {"260 bytes", {std::string(256, 'a') + ".exe"}, std::vector<std::string>{std::string(256, 'a') + ".exe"}},
      {"261 bytes", {std::string(257, 'a') + ".exe"}, std::nullopt},
      {"empty name", {""}, std::nullopt},
      {"ends in .com", {"command.com"}, std::nullopt},
      {"space after the suffix", {"a.exe "}, std::nullopt},
      {"no suffix", {"Cornerstone"}, std::nullopt},
      {"Windows path", {"C:\\Program Files\\a.exe"}, std::nullopt},
      {"slash path", {"bin/a.exe"}, std::nullopt},
      {"colon", {"a:b.exe"}, std::nullopt},
      {"asterisk", {"*.exe"}, std::nullopt},
      {"question mark", {"a?.exe"}, std::nullopt},
      {"double quote", {"\"a.exe"}, std::nullopt},
      {"less-than", {"a<.exe"}, std::nullopt},
      {"greater-than", {"a>.exe"}, std::nullopt},
      {"vertical bar", {"a|.exe"}, std::nullopt},
      {"one bad entry spoils the list", {"good.exe", "bad.com"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The result is either the complete cleaned list or an error. Bad entries are not silently
    // dropped.
    const auto result = normalise_allowlist(c.input);
    if (c.stored) {
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(*result, *c.stored);
    } else {
      ASSERT_FALSE(result);
      // The same message answers every kind of refusal, whether the count, the length, the suffix
      // or a character is at fault.
      EXPECT_EQ(result.error(), "The list takes up to 20 program names like Cornerstone.exe");
    }
  }
}

TEST_F(SettingsChangesTest, AllowlistSavesOrChangesNothing) {
  // The second name is a duplicate by case, so two entries are stored and the first spelling
  // stays.
  ASSERT_TRUE(save_allowlist(store, {"Cornerstone.exe", "cornerstone.EXE", "avimark.exe"}));
  EXPECT_EQ(store.snapshot().allowlist, (std::vector<std::string>{"Cornerstone.exe", "avimark.exe"}));
  const auto saved = file_bytes();
  EXPECT_EQ(parse_settings_file(*saved)->allowlist, store.snapshot().allowlist);

  auto refused = save_allowlist(store, numbered_names(21));
  ASSERT_FALSE(refused);
  EXPECT_EQ(store.snapshot().allowlist, (std::vector<std::string>{"Cornerstone.exe", "avimark.exe"}));
  // The earlier file must survive byte for byte, not merely parse to the same list.
  EXPECT_EQ(file_bytes(), saved);
}

TEST_F(SettingsChangesTest, DockModes) {
  struct Case {
    const char* mode;
    std::optional<DockMode> stored;
  };
  // Mode names match exactly: another case, a leading space or a trailing newline is enough to be
  // refused.
  const std::vector<Case> cases = {
      {"right", DockMode::Right}, {"left", DockMode::Left},  {"floating", DockMode::Floating},
      {"Right", std::nullopt},    {"LEFT", std::nullopt},    {"top", std::nullopt},
      {"", std::nullopt},         {" left", std::nullopt},   {"floating\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // Puts every case on the same footing, so a refused mode can be checked against Floating and
    // against a file that exists.
    ASSERT_TRUE(save_dock(store, "floating"));
    const auto before = file_bytes();
    const auto result = save_dock(store, c.mode);
    if (c.stored) {
      ASSERT_TRUE(result);
      EXPECT_EQ(store.snapshot().dock, *c.stored);
      EXPECT_EQ(parse_settings_file(*file_bytes())->dock, *c.stored);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), "mode must be right, left or floating");
      EXPECT_EQ(store.snapshot().dock, DockMode::Floating);
      EXPECT_EQ(file_bytes(), before);
    }
  }
}

TEST_F(SettingsChangesTest, HotkeySavesTheNormalisedTextOrTheParsersMessage) {
  // The parser drops the spaces, puts Ctrl before Shift and capitalises the key. The normalised
  // text is what gets stored, not what was typed.
  const auto saved = save_hotkey(store, " shift + ctrl + q ");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->text, "Ctrl+Shift+Q");
  EXPECT_EQ(store.snapshot().hotkey, "Ctrl+Shift+Q");
  EXPECT_EQ(parse_settings_file(*file_bytes())->hotkey, "Ctrl+Shift+Q");

  const auto bytes = file_bytes();
  const auto refused = save_hotkey(store, "Win+E");
  ASSERT_FALSE(refused);
  // The parser's own message reaches the caller unchanged.
  EXPECT_EQ(refused.error(), "The Windows key can't be part of the shortcut");
  EXPECT_EQ(store.snapshot().hotkey, "Ctrl+Shift+Q");
  EXPECT_EQ(file_bytes(), bytes);
}

TEST_F(SettingsChangesTest, TraySaves) {
  ASSERT_TRUE(save_tray(store, false));
  EXPECT_FALSE(store.snapshot().tray);
  EXPECT_FALSE(parse_settings_file(*file_bytes())->tray);
}

TEST_F(SettingsChangesTest, AutostartEnableFailureAnswersThePluginsTextAndSavesNothing) {
  // Makes the system refuse the registration. Its text must come back as the answer, and the store
  // must not record a state that was never reached.
  system.fail_autostart_enable("Access is denied.");
  const auto answer = change_autostart(store, system, true);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Access is denied.");
  EXPECT_FALSE(store.snapshot().autostart_initialized);
  EXPECT_FALSE(file_bytes()) << "nothing is saved";
}

// The stored value is what the system reports after the change. If that query fails, the requested
// value is stored instead, and the change still counts as a success.
TEST_F(SettingsChangesTest, AutostartSavesTheEffectiveState) {
  struct Case {
    const char* name;
    bool enabled;
    std::optional<std::string> query_error;
    bool effective;
  };
  const std::vector<Case> cases = {
      {"disable", false, std::nullopt, false},
      {"enable", true, std::nullopt, true},
      {"disable, query fails: the request counts", false, "query failed", false},
      {"enable, query fails: the request counts", true, "query failed", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set anew for each case, with nullopt for a query that works, so an error from one case does
    // not reach the next.
    system.fail_autostart_query(c.query_error);
    const auto answer = change_autostart(store, system, c.enabled);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, c.effective);
    // Looks at the fake's registration itself, which can be read even while the query is set to
    // fail.
    EXPECT_EQ(system.autostart_registered(), c.enabled);
    const auto on_disk = parse_settings_file(*file_bytes());
    EXPECT_EQ(on_disk->autostart, c.effective);
    EXPECT_TRUE(on_disk->autostart_initialized);
  }
}

TEST_F(SettingsChangesTest, AutostartSaveFailureIsTheAnswer) {
  // A plain file stands where the settings folder would have to be, so no settings file can be
  // created below it.
  write_file(temp / "blocked", "a file where the folder should be");
  SettingsStore blocked(system, temp / "blocked" / "settings.json");
  blocked.load();
  const auto answer = change_autostart(blocked, system, false);
  ASSERT_FALSE(answer);
  // The system's own text for the failed write, unchanged ("Not a directory" on Linux).
  const Status direct = system.atomic_replace(temp / "blocked" / "settings.json", "{}");
  ASSERT_FALSE(direct.ok());
  EXPECT_EQ(answer.error(), direct.error());
  // A failed write must not leave the change in memory either, or the store would claim something
  // the file does not hold.
  EXPECT_FALSE(blocked.snapshot().autostart_initialized);
}

TEST_F(SettingsChangesTest, GetSettingsAnswersTheLiveRegistrationOrTheStoredValue) {
  write_file(store.path(), R"({"dock":"left","autostart":false,"tray":false})");
  // The fixture loaded the store before this file existed, so it has to be loaded again.
  store.load();
  // Changes the registration directly, past the store. The live value is now true and the stored
  // one false, so the answer shows which of them was used.
  system.set_autostart_enabled(true);
  EXPECT_EQ(settings_for_page(store, system).dump(), R"({"dock":"left","autostart":true,"tray":false})");
  // With the live state out of reach, the answer falls back to the stored false.
  system.fail_autostart_query("the registry is unavailable");
  EXPECT_EQ(settings_for_page(store, system).dump(), R"({"dock":"left","autostart":false,"tray":false})");
}

}  // namespace
}  // namespace quorvel::settings

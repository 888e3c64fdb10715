// set_hotkey, set_allowlist and hotkey_status: the settings' saving step, the hand-over to
// the shortcut thread and the status they answer.

#include "shortcut/shortcut_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fake/fake_system.h"
#include "settings/allowlist.h"
#include "shortcut/service_fixture.h"
#include "support/temp_folder.h"

namespace quorvel::shortcut::testing {
namespace {

using quorvel::testing::read_file;
using quorvel::testing::TempFolder;

// The names are all different, so dropping duplicates can't bring a list of 21 back under the
// limit of 20.
std::vector<std::string> numbered_names(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("program" + std::to_string(i) + ".exe");
  return names;
}

// Adds a settings store on a temporary folder to the service fixture. Each test still calls start
// itself, so a test can also run the commands with no service at all.
class ShortcutCommandsTest : public ShortcutServiceTest {
 protected:
  ShortcutCommandsTest() : system(temp.path()), store(system, temp / "quorvel" / "settings.json") {
    store.load();
  }

  // Reads the file from disk rather than the store's snapshot, so a test sees what was really
  // saved. A file that doesn't exist gives a null Json.
  Json saved_file() {
    const auto bytes = read_file(store.path());
    return bytes ? Json::parse(*bytes) : Json();
  }

  // The declaration order matters: members are built from top to bottom, and system needs temp's
  // path while store needs both. They are destroyed in reverse, so the folder outlives the store
  // that writes into it.
  TempFolder temp;
  platform::fake::FakeSystem system;
  settings::SettingsStore store;
};

// One change is followed to the answer, the file, the registration and the last event. All of them
// must carry the normalised shortcut, not the lower-case, spaced text that was typed.
TEST_F(ShortcutCommandsTest, SetHotkeySavesTheNormalisedTextAndAnswersTheNewStatus) {
  start("Ctrl+Shift+E", {});
  const auto status = set_hotkey(store, service.get(), "ctrl + shift + k");
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(*status, (HotkeyStatus{"Ctrl+Shift+K", true, false, {}}));
  EXPECT_EQ(saved_file()["hotkey"], "Ctrl+Shift+K");
  EXPECT_EQ(loop.registered().at(kHotKeyId), (platform::fake::HotKeyCombo{kCtrlShift, 0x4B}));
  EXPECT_EQ(status_events().back(), status_json("Ctrl+Shift+K", true, false, {}));
}

// The typed text normalises to Ctrl+Shift+E, which is already published, so the status wait has
// its match although the held thread can't handle anything.
TEST_F(ShortcutCommandsTest, SetHotkeyWithTheCurrentTextAnswersBeforeTheThreadHandlesIt) {
  start("Ctrl+Shift+E", {});
  loop.hold();
  const std::uint64_t before = clock.now_ms();
  const auto status = set_hotkey(store, service.get(), "shift+ctrl+e");
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(*status, (HotkeyStatus{"Ctrl+Shift+E", true, false, {}}));
  // The clock has not moved, so the command did not spend even one poll interval waiting.
  EXPECT_EQ(clock.now_ms(), before);
  EXPECT_EQ(register_attempts(), 1);  // the command is still waiting in the queue
  loop.release();
  EXPECT_EQ(register_attempts(), 2);  // and then re-registers the same combination
  EXPECT_EQ(service->status(), (HotkeyStatus{"Ctrl+Shift+E", true, false, {}}));
}

// A refusal has to come before both the save and the post. The wake-up count stands for posts, and
// the missing file shows that nothing was saved, since loading the store doesn't create one.
TEST_F(ShortcutCommandsTest, RefusedShortcutChangesNothingAndPostsNothing) {
  start("Ctrl+Shift+E", {});
  const int wake_ups = loop.wake_ups();
  struct Case {
    const char* combo;
    const char* message;
  };
  // The last message begins with a space because the input is quoted in front of it, and here the
  // input is empty.
  const Case cases[] = {{"Ctrl+Space", "Space can't be a shortcut key"},
                        {"Win+E", "The Windows key can't be part of the shortcut"},
                        {"Shift+E", "Hold Ctrl or Alt with that key"},
                        {"", " has no key"}};
  for (const Case& c : cases) {
    const auto status = set_hotkey(store, service.get(), c.combo);
    ASSERT_FALSE(status.ok()) << c.combo;
    EXPECT_EQ(status.error(), c.message);
  }
  EXPECT_EQ(loop.wake_ups(), wake_ups);
  EXPECT_FALSE(std::filesystem::exists(store.path()));
  EXPECT_EQ(service->status().combo, "Ctrl+Shift+E");
}

// Saving comes before posting, so a failed write must stop both commands before the thread hears
// of the change.
TEST_F(ShortcutCommandsTest, FailedSaveLeavesTheRunningShortcutAlone) {
  start("Ctrl+Shift+E", {});
  // The atomic write cannot take its lock file where a folder stands.
  std::filesystem::create_directories(temp / "quorvel" / "settings.json.lock");
  const int wake_ups = loop.wake_ups();

  const auto hotkey = set_hotkey(store, service.get(), "Ctrl+Shift+K");
  ASSERT_FALSE(hotkey.ok());
  EXPECT_FALSE(hotkey.error().empty());
  const auto list = set_allowlist(store, service.get(), {"Cornerstone.exe"});
  ASSERT_FALSE(list.ok());

  EXPECT_EQ(loop.wake_ups(), wake_ups);
  EXPECT_EQ(service->status(), (HotkeyStatus{"Ctrl+Shift+E", true, false, {}}));
  // The store's own copy keeps the old value too; otherwise later answers would report a shortcut
  // that was never saved.
  EXPECT_EQ(store.snapshot().hotkey, "Ctrl+Shift+E");
}

// Of two names that differ only in case, the first spelling is kept, in the answer and in the
// file. A third spelling in front still matches it.
TEST_F(ShortcutCommandsTest, SetAllowlistDropsCaseDuplicatesAndTheThreadWorksWithTheSavedList) {
  start("Ctrl+Shift+E", {});
  const auto status = set_allowlist(store, service.get(), {"Cornerstone.exe", "cornerstone.EXE"});
  ASSERT_TRUE(status.ok()) << status.error();
  // Notepad is in front, so the shortcut is now off.
  EXPECT_EQ(*status, (HotkeyStatus{"Ctrl+Shift+E", false, false, {"Cornerstone.exe"}}));
  EXPECT_EQ(saved_file()["allowlist"], Json::array({"Cornerstone.exe"}));

  bring_program("CORNERSTONE.EXE");
  EXPECT_TRUE(service->status().active);
}

TEST_F(ShortcutCommandsTest, RefusedListPostsNothingAndEmitsNothing) {
  start("Ctrl+Shift+E", {});
  // Start-up with an empty list has already emitted one event, so the check compares with this
  // count instead of zero.
  const std::size_t events_before = status_events().size();
  const int wake_ups = loop.wake_ups();
  // One list for each way to break the rule: 21 names, a path instead of a bare file name, and an
  // ending other than .exe. They share one message.
  for (const auto& list : {numbered_names(21), std::vector<std::string>{"C:\\vet\\Cornerstone.exe"},
                           std::vector<std::string>{"Cornerstone.com"}}) {
    const auto status = set_allowlist(store, service.get(), list);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), settings::kAllowlistRule);
  }
  EXPECT_EQ(loop.wake_ups(), wake_ups);
  EXPECT_EQ(status_events().size(), events_before);
  EXPECT_EQ(service->status().allowlist, std::vector<std::string>{});
}

// With a null service the commands still save, and the answer is built from the store: the second
// call reports the list saved by the first. Active and conflict are both false because nothing is
// registered.
TEST_F(ShortcutCommandsTest, WithoutARunningServiceTheStoredValuesAreReportedInactive) {
  ASSERT_TRUE(set_allowlist(store, nullptr, {"Cornerstone.exe"}).ok());
  const auto status = set_hotkey(store, nullptr, "alt+f4");
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(*status, (HotkeyStatus{"Alt+F4", false, false, {"Cornerstone.exe"}}));
  EXPECT_EQ(current_status(store, nullptr), *status);
}

}  // namespace
}  // namespace quorvel::shortcut::testing

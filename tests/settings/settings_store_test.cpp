/*
 * Exercises the settings store against real files in a temporary folder. A store loads the file
 * once, hands out snapshots, and applies each change by editing the record, writing the whole file
 * and only then updating memory. The tests cover what must hold when a step fails: a refused
 * write, an exception in the edit, an invalid or foreign file, two threads at once, and a process
 * killed halfway. Most of them open a second store on the same path to see what the next start
 * would load.
 */
#include "settings/settings_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "platform/fake/fake_system.h"
#include "platform/posix/posix_files.h"
#include "settings/settings_file.h"
#include "support/temp_folder.h"

namespace quorvel::settings {
namespace {

using quorvel::testing::read_file;
using quorvel::testing::TempFolder;
using quorvel::testing::write_file;

class SettingsStoreTest : public ::testing::Test {
 protected:
  SettingsStoreTest() : system(temp.path() / "tmp") {}

  std::filesystem::path file() const { return temp / "quorvel" / "settings.json"; }
  // Returns a store that has already loaded path, as a program start would. Calling it again on
  // the same path shows what reached the disk, independent of the first store's memory.
  std::unique_ptr<SettingsStore> loaded_store(const std::filesystem::path& path) {
    auto store = std::make_unique<SettingsStore>(system, path);
    store->load();
    return store;
  }

  // Must stay declared before system, whose constructor is given a folder inside it.
  TempFolder temp;
  platform::fake::FakeSystem system;
};

TEST_F(SettingsStoreTest, DefaultPathIsUnderTheSettingsBaseFolder) {
  system.set_env("APPDATA", (temp / "roaming").string());
  EXPECT_EQ(SettingsStore::default_path(system), temp / "roaming" / "quorvel" / "settings.json");
  // With the variable unset, the path falls back to the folder given to the fake system in the
  // fixture's constructor.
  system.set_env("APPDATA", std::nullopt);
  EXPECT_EQ(SettingsStore::default_path(system), temp / "tmp" / "quorvel" / "settings.json");
}

TEST_F(SettingsStoreTest, MissingFileLoadsDefaultsAndLoadingNeverWrites) {
  auto store = loaded_store(file());
  EXPECT_EQ(store->snapshot(), Settings{});
  EXPECT_FALSE(std::filesystem::exists(file()));
  // Loading does not create the folder either; that is left to the first change.
  EXPECT_FALSE(std::filesystem::exists(file().parent_path()));
}

TEST_F(SettingsStoreTest, ChangeWritesTheWholeFileBeforeMemory) {
  auto store = loaded_store(file());
  ASSERT_TRUE(store->change([](Settings& s) {
    s.tray = false;
    s.panel["b"] = 1;
    s.panel["a"] = "x";
  }));
  EXPECT_EQ(read_file(file()),
            "{\n"
            "  \"hotkey\": \"Ctrl+Shift+E\",\n"
            "  \"allowlist\": [],\n"
            "  \"dock\": \"floating\",\n"
            "  \"autostart\": true,\n"
            "  \"autostartInitialized\": false,\n"
            "  \"tray\": false,\n"
            "  \"panel\": {\n"
            "    \"a\": \"x\",\n"
            "    \"b\": 1\n"
            "  }\n"
            "}");
  EXPECT_FALSE(store->snapshot().tray);
  // The new text is first written to a temporary file and then moved into place, so a finished
  // change leaves no .tmp file behind.
  for (const auto& entry : std::filesystem::directory_iterator(file().parent_path())) {
    EXPECT_FALSE(entry.path().extension() == ".tmp") << entry.path();
  }
  EXPECT_EQ(loaded_store(file())->snapshot(), store->snapshot());
}

TEST_F(SettingsStoreTest, UnknownMemberLoadsAndIsDroppedAtTheNextSave) {
  write_file(file(), R"({"tray":false,"theme":"dark"})");
  auto store = loaded_store(file());
  EXPECT_FALSE(store->snapshot().tray);
  ASSERT_TRUE(store->change([](Settings& s) { s.dock = DockMode::Right; }));
  // The file is rewritten from the record, which has no place for theme. The tray value survives
  // because it was loaded into the record first.
  const auto bytes = read_file(file());
  EXPECT_EQ(bytes->find("theme"), std::string::npos);
  EXPECT_NE(bytes->find("\"tray\": false"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(SettingsStore::invalid_copy_path(file())))
      << "a valid file is not kept aside";
}

TEST_F(SettingsStoreTest, FailedWriteLeavesMemoryAndFileUnchanged) {
  int lock_holder = -1;
  // Shortens the wait for the write lock so that the locked case fails quickly. The setting is not
  // tied to one store, so it is reset at the end of the test.
  platform::posix::testing::set_write_lock_patience(std::chrono::milliseconds(100));
  struct Case {
    const char* name;
    std::function<std::filesystem::path()> arrange;  // the settings path, set up to fail
  };
  const std::vector<Case> cases = {
      {"parent is a regular file",
       [&] {
         // A regular file where a folder is needed: the folders below it cannot be created, so the
         // write fails before there is a settings file.
         write_file(temp / "blocker", "not a folder");
         return temp / "blocker" / "quorvel" / "settings.json";
       }},
      {"another process keeps the file locked",
       [&] {
         const auto path = temp / "locked" / "settings.json";
         write_file(path, R"({"tray":false})");
         // A flock lock belongs to the opened file, not to the process, so this descriptor shuts
         // out the store's own attempt although both run in the same process. It stays open until
         // the loop is done.
         lock_holder = ::open(platform::posix::write_lock_path_for(path).c_str(),
                              O_RDWR | O_CREAT | O_CLOEXEC, 0600);
         ::flock(lock_holder, LOCK_EX);
         return path;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = c.arrange();
    // In the blocker case there is no file before or after, so the comparison below shows that
    // none appeared.
    const auto before_bytes = read_file(path);
    auto store = loaded_store(path);
    const Settings before = store->snapshot();
    const Status changed = store->change([](Settings& s) { s.dock = DockMode::Left; });
    ASSERT_FALSE(changed);
    EXPECT_FALSE(changed.error().empty());
    EXPECT_EQ(store->snapshot(), before);
    EXPECT_EQ(read_file(path), before_bytes);
  }
  ::close(lock_holder);
  platform::posix::testing::set_write_lock_patience(std::nullopt);
}

TEST_F(SettingsStoreTest, ExceptionInsideTheChangePoisonsTheLock) {
  write_file(file(), R"({"tray":false})");
  auto store = loaded_store(file());
  const auto bytes_before = read_file(file());

  // The store catches the exception and returns its text as the error. It can no longer vouch for
  // the record the edit was working on, so it marks itself poisoned.
  const Status thrown = store->change([](Settings&) { throw std::runtime_error("out of memory"); });
  ASSERT_FALSE(thrown);
  EXPECT_EQ(thrown.error(), "out of memory");
  EXPECT_TRUE(store->poisoned());
  // The file said tray false, but the snapshot is the plain defaults, where tray is true.
  EXPECT_EQ(store->snapshot(), Settings{}) << "readers get the defaults";

  // A poisoned store refuses even a harmless edit, and before writing, because saving now would
  // put the defaults over the user's file.
  const Status after = store->change([](Settings& s) { s.tray = true; });
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error(), "settings lock poisoned");
  EXPECT_EQ(read_file(file()), bytes_before);
}

// Well-formed settings padded past the size the program reads: unreadable, yet the user's.
std::string oversized_settings() {
  // The object is 28 bytes long, so the text is 28 bytes over the limit. White space after the
  // object is allowed, so its size is the only thing wrong with it.
  return R"({"dock":"left","tray":false})" + std::string(platform::kMaxFileBytes, ' ');
}

TEST_F(SettingsStoreTest, InvalidFileIsKeptAsideBeforeItsFirstRewrite) {
  const std::vector<std::string> invalid_files = {
      R"({"dock":"top","hotkey":"Ctrl+Alt+Q","panel":{"notes":"mine"}})",
      "{\"hotkey\":\"\xFF\"}",
      R"({"tray":false,)",
      oversized_settings(),  // once left in place, then overwritten by the first change
  };
  for (const auto& original : invalid_files) {
    // Cut to 80 characters because the oversized text would flood the failure message.
    SCOPED_TRACE(original.substr(0, 80));
    write_file(file(), original);
    // The rounds share one path. A copy left by the previous round would hold the first name, and
    // this round's copy would not land where it is checked.
    std::filesystem::remove(SettingsStore::invalid_copy_path(file()));
    auto store = loaded_store(file());
    EXPECT_EQ(store->snapshot(), Settings{});
    EXPECT_EQ(read_file(file()), original) << "loading never writes";

    // The edit starts from the defaults, as nothing is salvaged from an invalid file. The old text
    // must be set aside before the new one replaces it, or the user's settings would be lost.
    ASSERT_TRUE(store->change([](Settings& s) { s.autostart_initialized = true; }));
    EXPECT_EQ(SettingsStore::invalid_copy_path(file()), file().parent_path() / "settings.invalid.json");
    EXPECT_EQ(read_file(SettingsStore::invalid_copy_path(file())), original);
    EXPECT_TRUE(loaded_store(file())->snapshot().autostart_initialized);

    // Only the first rewrite keeps the old file; later ones leave the copy alone.
    write_file(SettingsStore::invalid_copy_path(file()), "user edited the copy");
    // The same store again: its file is now one it wrote itself, so there is nothing to set aside
    // and the user's edit of the copy stays.
    ASSERT_TRUE(store->change([](Settings& s) { s.tray = false; }));
    EXPECT_EQ(read_file(SettingsStore::invalid_copy_path(file())), "user edited the copy");
  }
}

TEST_F(SettingsStoreTest, KeptCopiesNeverBlockChangesNorReplaceOlderCopies) {
  const auto folder = file().parent_path();
  // Something that cannot be replaced sits at the first copy's name.
  std::filesystem::create_directories(SettingsStore::invalid_copy_path(file()) / "inside");
  const std::vector<std::string> originals = {R"({"tray":)", R"({"dock":"top"})",
                                              std::string(R"({"dock":"left"})") + '\0' + "garbage",
                                              oversized_settings()};
  for (std::size_t i = 0; i < originals.size(); ++i) {
    SCOPED_TRACE(originals[i].substr(0, 80));
    write_file(file(), originals[i]);
    // A new store each round finds an invalid file again, so its change counts as a first rewrite
    // and has to find a free name for another copy.
    auto store = loaded_store(file());
    const Status changed = store->change([](Settings& s) { s.tray = false; });
    ASSERT_TRUE(changed) << changed.error();
    EXPECT_FALSE(loaded_store(file())->snapshot().tray);
  }
  EXPECT_EQ(SettingsStore::invalid_copy_path(file(), 2), folder / "settings.invalid-2.json");
  for (std::size_t i = 0; i < originals.size(); ++i) {
    // The first name is blocked and copies are not overwritten, so the numbers go up: original 0
    // is in settings.invalid-2.json and original 3 in settings.invalid-5.json.
    EXPECT_EQ(read_file(SettingsStore::invalid_copy_path(file(), static_cast<int>(i) + 2)), originals[i]);
  }
}

TEST_F(SettingsStoreTest, SettingsTooLargeToReadBackAreRefused) {
  auto store = loaded_store(file());
  ASSERT_TRUE(store->change([](Settings& s) { s.tray = false; }));
  const auto before = read_file(file());
  // Compact enough for one request, but its indentation would take it past what a start reads.
  Json many = Json::array();
  // Compact, each number takes two bytes with its comma, about 4 million in all. In the file each
  // gets its own line of six spaces, digit, comma and line break: 9 bytes, about 18 million,
  // against a limit of 16,777,216.
  for (int i = 0; i < 2'000'000; ++i) many.push_back(1);
  const Status changed = store->change([&](Settings& s) { s.panel["big"] = many; });
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error(), "the settings would be larger than the 16 MiB limit");
  EXPECT_EQ(read_file(file()), before);
  // The edit ran, but on a record that was thrown away when the write was refused.
  EXPECT_FALSE(store->snapshot().panel.contains("big"));
}

// Another local user must not be able to plant settings (say, with patient confirmation
// turned off) by writing into the folder, nor have ours written where they can swap them.
TEST_F(SettingsStoreTest, FilesInAFolderOthersCanWriteOrOfAnotherUserAreNotOurs) {
  // Used only when the test runs as root, so it always differs from the current user.
  constexpr uid_t kSomeoneElse = 65534;
  const bool can_give_away = ::geteuid() == 0;
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& folder, const std::filesystem::path& file)> arrange;
    const char* why;           // the refusal of the change, or "" when the change goes through
    bool needs_another_user;   // only root can give a file away
  };
  const std::vector<Case> cases = {
      {"folder open to all", [](auto& folder, auto&) { ::chmod(folder.c_str(), 0777); },
       " can be changed by other users", false},
      {"folder open to its group", [](auto& folder, auto&) { ::chmod(folder.c_str(), 0770); },
       " can be changed by other users", false},
      {"folder of another user",
       [&](auto& folder, auto&) { ASSERT_EQ(::chown(folder.c_str(), kSomeoneElse, kSomeoneElse), 0); },
       " belongs to another user", true},
      // The folder is ours: the stranger's file is kept aside, never deleted, and replaced.
      {"file others can write", [](auto&, auto& file) { ::chmod(file.c_str(), 0666); }, "", false},
      {"file of another user",
       [&](auto&, auto& file) { ASSERT_EQ(::chown(file.c_str(), kSomeoneElse, kSomeoneElse), 0); }, "", true},
  };
  const std::string planted = R"({"tray":false,"panel":{"confirmFirstInsert":false}})";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_another_user && !can_give_away) continue;
    // A new folder for each case, so that changed modes and owners do not carry over to the next.
    TempFolder home;
    const auto folder = home / "quorvel";
    const auto file = folder / "settings.json";
    write_file(file, planted);
    ::chmod(folder.c_str(), 0700);
    ::chmod(file.c_str(), 0600);
    // The folder starts at 0700 and the file at 0600, both ours, so a case spoils one property and
    // a refusal can only come from that.
    c.arrange(folder, file);

    const auto read = system.read_own_file(file);
    ASSERT_FALSE(read) << "read as ours";
    auto store = loaded_store(file);
    EXPECT_EQ(store->snapshot(), Settings{}) << "the planted settings are not loaded";

    const Status changed = store->change([](Settings& s) { s.dock = DockMode::Left; });
    // A faulty folder blocks the change, since others could swap what is written there. If only
    // the file is at fault, the folder can still be relied on, so the file is set aside and a new
    // one is written.
    if (*c.why != '\0') {
      ASSERT_FALSE(changed);
      EXPECT_EQ(changed.error(), "the folder " + folder.string() + c.why);
      EXPECT_EQ(read_file(file), planted) << "left as it was";
      EXPECT_EQ(store->snapshot(), Settings{});
      continue;
    }
    ASSERT_TRUE(changed) << changed.error();
    EXPECT_EQ(read_file(SettingsStore::invalid_copy_path(file)), planted) << "kept aside, never deleted";
    EXPECT_EQ(loaded_store(file)->snapshot().dock, DockMode::Left);
  }
}

TEST_F(SettingsStoreTest, ConcurrentChangesNeverInterleave) {
  auto store = loaded_store(file());
  auto worker = [&](int id) {
    for (int i = 0; i < 20; ++i) {
      // Each thread writes its own key, and both write tray. If an edit could start from an
      // outdated record, saving it would undo the other thread's latest value.
      ASSERT_TRUE(store->change([&](Settings& s) {
        s.panel["w" + std::to_string(id)] = i;
        s.tray = (i % 2) == 0;
      }));
    }
  };
  std::thread a(worker, 1), b(worker, 2);
  a.join();
  b.join();
  const auto on_disk = parse_settings_file(read_file(file()).value());
  ASSERT_TRUE(on_disk);
  // Equal only if writing the file and updating memory happen as one step; otherwise the last
  // write and the last update could come from different threads.
  EXPECT_EQ(*on_disk, store->snapshot());
  EXPECT_EQ(on_disk->panel.at("w1"), Json(19));
  EXPECT_EQ(on_disk->panel.at("w2"), Json(19));
}

// The process dies between writing the temporary file and moving it over settings.json.
void die_now(const std::filesystem::path&) { ::kill(::getpid(), SIGKILL); }

TEST_F(SettingsStoreTest, CrashBetweenTemporaryWriteAndMoveLeavesTheFileIntact) {
  auto store = loaded_store(file());
  ASSERT_TRUE(store->change([](Settings& s) { s.dock = DockMode::Left; }));
  const auto intact = read_file(file());

  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // Set in the child only, so the parent's own stores are unaffected. SIGKILL cannot be caught,
    // so no clean-up code runs, much as in a power cut for this process.
    platform::posix::testing::set_after_temporary_written(&die_now);
    (void)store->change([](Settings& s) { s.dock = DockMode::Right; });
    ::_exit(0);  // not reached when the hook works
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Proves that the hook fired. Had the child reached _exit(0), the checks below would be looking
  // at an ordinary, completed save.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);

  EXPECT_EQ(read_file(file()), intact);
  std::optional<std::string> temporary;
  for (const auto& entry : std::filesystem::directory_iterator(file().parent_path())) {
    const std::string name = entry.path().filename().string();
    // Matches the two ends of the name only, as the part between them is up to the writer.
    if (name.starts_with("settings.") && name.ends_with(".tmp")) temporary = read_file(entry.path());
  }
  ASSERT_TRUE(temporary) << "the temporary file stays beside settings.json";
  EXPECT_EQ(parse_settings_file(*temporary)->dock, DockMode::Right) << "written whole before the move";
  // The leftover file is ignored by the next start: it holds dock right, yet the load gives left.
  EXPECT_EQ(loaded_store(file())->snapshot().dock, DockMode::Left);
}

}  // namespace
}  // namespace quorvel::settings

/*
 * Exercises the Linux side of the desktop program: its folders, the autostart entry, the sealed
 * session with its key, and the handling of links. The fixture points the environment at a
 * temporary folder, and since LinuxSystem reads the variables when it is called, a test can move
 * the folders between two calls. The member named system keeps its key in a file only;
 * LinuxKeyringTest adds a second one that uses the Secret Service, and HeldKeyring plays a keyring
 * that does not answer. Helper programs are found through PATH, where tests put recording scripts.
 * Their results arrive in the background, so the tests poll for files with an upper limit.
 */
#include "platform/linux/linux_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <cstdlib>
#include <functional>
#include <thread>

#include "platform/linux/desktop_entry.h"
#include "platform/linux/secret_service_keys.h"
#include "platform/posix/vault_blob.h"
#include "support/temp_folder.h"

namespace quorvel::platform::linux_desktop {
namespace {

using quorvel::testing::read_file;
using quorvel::testing::TempFolder;
using quorvel::testing::write_file;

// Sets environment variables for one test and restores them afterwards.
class ScopedEnv {
 public:
  void set(const char* name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name);
    // The old value is copied before apply() runs, because the pointer from getenv() may no longer
    // be valid once the variable changes.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    apply(name, value);
  }
  ~ScopedEnv() {
    // Newest first matters when one name was set twice. The fixture removes LOCALAPPDATA and a
    // test then sets it, so the list holds the original value, then "unset". Undoing backwards
    // ends on the original; forwards would end on "unset".
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first.c_str(), it->second);
  }

 private:
  // No value removes the variable, while an empty string leaves it set but empty. BaseFolders
  // needs both states.
  static void apply(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class LinuxSystemTest : public ::testing::Test {
 protected:
  // This body runs after the members are built, so system already exists when the variables
  // change. That works only because it looks them up at each call.
  LinuxSystemTest() {
    env.set("HOME", (temp / "home").string());
    env.set("XDG_CONFIG_HOME", (temp / "config").string());
    env.set("XDG_DATA_HOME", (temp / "data").string());
    env.set("APPDATA", std::nullopt);
    env.set("LOCALAPPDATA", std::nullopt);
  }
  // Members are destroyed in reverse order: system goes first, then env restores the variables,
  // and the temporary folder goes last.
  TempFolder temp;
  ScopedEnv env;
  // Without the keyring these tests give the same result whether or not a Secret Service is
  // running.
  LinuxSystem system{VaultKeyHome::FileOnly};
};

TEST_F(LinuxSystemTest, BaseFolders) {
  EXPECT_EQ(system.settings_base_folder(), temp / "config");
  EXPECT_EQ(system.vault_base_folder(), temp / "data");

  // A relative path and an empty value both count as unset, so the folders fall back to the
  // defaults under HOME.
  env.set("XDG_CONFIG_HOME", "relative/is/ignored");
  env.set("XDG_DATA_HOME", "");
  EXPECT_EQ(system.settings_base_folder(), temp / "home" / ".config");
  EXPECT_EQ(system.vault_base_folder(), temp / "home" / ".local" / "share");

  // These two variables are asked before the HOME defaults. The vault tests rely on LOCALAPPDATA,
  // which also wins over the valid XDG_DATA_HOME of the fixture.
  env.set("APPDATA", (temp / "roaming").string());
  env.set("LOCALAPPDATA", (temp / "local").string());
  EXPECT_EQ(system.settings_base_folder(), temp / "roaming");
  EXPECT_EQ(system.vault_base_folder(), temp / "local");
}

TEST_F(LinuxSystemTest, AutostartEntryEnableDisableAndQuery) {
  const auto entry = temp / "config" / "autostart" / "quorvel.desktop";
  EXPECT_EQ(system.autostart_entry_path(), entry);
  // A missing entry is a plain "no" and not an error; value() would fail on an error.
  EXPECT_EQ(system.autostart_is_enabled().value(), false);

  ASSERT_TRUE(system.autostart_enable());
  EXPECT_EQ(system.autostart_is_enabled().value(), true);
  const auto text = read_file(entry);
  ASSERT_TRUE(text);
  const std::string executable = system.program_executable().value().string();
  EXPECT_NE(text->find("Exec=" + quote_exec_argument(executable) + " --autostart\n"), std::string::npos)
      << *text;
  EXPECT_NE(text->find("[Desktop Entry]\n"), std::string::npos);

  ASSERT_TRUE(system.autostart_disable());
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_EQ(system.autostart_is_enabled().value(), false);
  EXPECT_TRUE(system.autostart_disable()) << "disabling twice is fine";
}

TEST_F(LinuxSystemTest, AutostartQueryHonoursTheSessionManagersSwitches) {
  struct Case {
    const char* name;
    const char* entry;
    bool enabled;
  };
  // An entry counts as enabled unless its [Desktop Entry] group says Hidden=true or
  // X-GNOME-Autostart-enabled=false. Other groups and commented lines do not count, and spaces
  // around "=" are allowed. The "GNOME switch on" entry has no Exec line and still counts, so the
  // query looks at the switches and not at whether the entry could start something.
  const std::vector<Case> cases = {
      {"plain entry", "[Desktop Entry]\nType=Application\nExec=quorvel --autostart\n", true},
      {"Hidden=true", "[Desktop Entry]\nExec=quorvel\nHidden=true\n", false},
      {"Hidden=false", "[Desktop Entry]\nExec=quorvel\nHidden=false\n", true},
      {"GNOME switch off", "[Desktop Entry]\nExec=quorvel\nX-GNOME-Autostart-enabled=false\n", false},
      {"GNOME switch on", "[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
      {"spaces around =", "[Desktop Entry]\nHidden = true\n", false},
      {"switch in another group", "[Desktop Entry]\nExec=q\n[Desktop Action x]\nHidden=true\n", true},
      {"commented out", "[Desktop Entry]\n# Hidden=true\n", true},
  };
  const auto entry = system.autostart_entry_path();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(entry, c.entry);
    EXPECT_EQ(system.autostart_is_enabled().value(), c.enabled);
  }
  ASSERT_TRUE(system.autostart_enable());
  EXPECT_TRUE(system.autostart_is_enabled().value()) << "enabling replaces a hidden entry";
}

TEST_F(LinuxSystemTest, AutostartQueryFailureCarriesTheSystemsText) {
  std::filesystem::create_directories(system.autostart_entry_path());  // a folder, not a file
  const auto query = system.autostart_is_enabled();
  ASSERT_FALSE(query);
  // This is the system's own English text for the error, passed on unchanged. Unlike a missing
  // file, an entry that exists but cannot be read must not be reported as disabled.
  EXPECT_EQ(query.error(), "Is a directory");
}

TEST(DesktopEntryQuoting, ExecArguments) {
  struct Case {
    const char* path;
    const char* quoted;
  };
  // The argument is quoted even when it needs no quoting. Inside the quotes a backslash goes
  // before a quote, dollar sign, backtick or backslash, and a percent sign is doubled because a
  // single one starts a field code in Exec. One backslash in the path becomes two here and four in
  // the entry file.
  const std::vector<Case> cases = {
      {"/opt/quorvel/quorvel", R"("/opt/quorvel/quorvel")"},
      {"/home/dr smith/quorvel", R"("/home/dr smith/quorvel")"},
      {R"(/odd/"quoted"/q)", R"("/odd/\"quoted\"/q")"},
      {"/odd/$HOME/`x`/q", R"("/odd/\$HOME/\`x\`/q")"},
      {R"(/odd/back\slash)", R"("/odd/back\\slash")"},
      {"/odd/100%/q", R"("/odd/100%%/q")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(quote_exec_argument(c.path), c.quoted);
  }
  // The string-value escape doubles the backslash again inside the file.
  EXPECT_NE(autostart_entry(R"(/odd/back\slash)").find(R"(Exec="/odd/back\\\\slash" --autostart)"),
            std::string::npos);
}

TEST(DesktopEntryDefaults, TheDefaultHandlerIsTheFirstNamedInTheDefaultGroup) {
  struct Case {
    const char* mimeapps;
    bool named;
  };
  // Names are compared whole: quorvelx and quorvel-links.desktop.old share a beginning with the
  // wanted names and still do not match. Being second in the list is not enough either, and empty
  // text names no handler.
  const std::vector<Case> cases = {
      {"[Default Applications]\nx-scheme-handler/quorvel=quorvel-links.desktop\n", true},
      {"[Default Applications]\n x-scheme-handler/quorvel = quorvel-links.desktop; \n", true},
      {"[Default Applications]\nx-scheme-handler/quorvel=quorvel-links.desktop;other.desktop;\n", true},
      {"[Default Applications]\nx-scheme-handler/quorvel=other.desktop;quorvel-links.desktop;\n", false},
      {"[Added Associations]\nx-scheme-handler/quorvel=quorvel-links.desktop\n", false},
      {"[Default Applications]\n#x-scheme-handler/quorvel=quorvel-links.desktop\n", false},
      {"[Default Applications]\nx-scheme-handler/quorvelx=quorvel-links.desktop\n", false},
      {"[Default Applications]\nx-scheme-handler/quorvel=quorvel-links.desktop.old\n", false},
      // The later line for a type wins, as in the desktop's own reading.
      {"[Default Applications]\nx-scheme-handler/quorvel=quorvel-links.desktop\nx-scheme-handler/quorvel=o.desktop\n",
       false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(default_handler_named(c.mimeapps, "x-scheme-handler/quorvel", "quorvel-links.desktop"), c.named)
        << c.mimeapps;
  }
}

TEST_F(LinuxSystemTest, VaultRoundTripUnderAPrivateKeyFile) {
  env.set("LOCALAPPDATA", (temp / "local").string());
  // The text mixes multi-byte characters with plain ones, so the vault has to treat it as bytes.
  // Its plain "ken" is what the search in the sealed blob looks for to notice readable text.
  const std::string session = "t\xC3\xB6ken \xF0\x9F\x90\xBE";
  EXPECT_EQ(system.vault_unprotect("anything", "entropy-entropy-entropy-26"), std::nullopt)
      << "no key yet";
  const auto blob = system.vault_protect(session, "entropy-entropy-entropy-26");
  ASSERT_TRUE(blob) << blob.error();
  EXPECT_EQ(blob->find("ken"), std::string::npos);

  const auto key_file = temp / "local" / "quorvel" / "vault.key";
  EXPECT_EQ(system.vault_key_path(), key_file);
  struct stat info {};
  ASSERT_EQ(::stat(key_file.c_str(), &info), 0);
  // The mask keeps only the permission bits: the owner may read and write, and nobody else has
  // access. The file holds the bare 32 key bytes with no header.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);

  EXPECT_EQ(system.vault_unprotect(*blob, "entropy-entropy-entropy-26"), session);
  // The entropy differs only in its last digit. The same value has to be given for sealing and
  // opening, or the blob stays closed.
  EXPECT_EQ(system.vault_unprotect(*blob, "entropy-entropy-entropy-27"), std::nullopt);
  std::string tampered = *blob;
  // Flips a single bit of the last byte. Opening must notice the change and return nothing, not
  // slightly altered text.
  tampered.back() ^= 0x40;
  EXPECT_EQ(system.vault_unprotect(tampered, "entropy-entropy-entropy-26"), std::nullopt);

  // A second blob uses the same key; a new key (another user's data folder) opens neither.
  const auto key_bytes = read_file(key_file);
  // A protect call that made a fresh key here would leave the first blob unopenable, so the key
  // file must stay byte for byte the same.
  ASSERT_TRUE(system.vault_protect("second", "entropy-entropy-entropy-26"));
  EXPECT_EQ(read_file(key_file), key_bytes);
  env.set("LOCALAPPDATA", (temp / "other-user").string());
  ASSERT_TRUE(system.vault_protect("theirs", "entropy-entropy-entropy-26"));
  EXPECT_EQ(system.vault_unprotect(*blob, "entropy-entropy-entropy-26"), std::nullopt);
}

TEST_F(LinuxSystemTest, DamagedKeyFileIsReplacedOnTheNextProtect) {
  // Five bytes cannot be a 32-byte key. Opening just yields nothing, while the next protect writes
  // a whole new key; blobs sealed under the lost one stay closed.
  write_file(system.vault_key_path(), "short");
  EXPECT_EQ(system.vault_unprotect(std::string(60, 'x'), "e"), std::nullopt);
  const auto blob = system.vault_protect("s", "e");
  ASSERT_TRUE(blob) << blob.error();
  EXPECT_EQ(system.vault_unprotect(*blob, "e"), "s");
  EXPECT_EQ(read_file(system.vault_key_path())->size(), 32u);
}

// A key another local user planted or can read must neither open our session nor seal the
// next one: it is refused and replaced by a fresh private key.
TEST_F(LinuxSystemTest, KeyFileThatIsNotPrivateIsNeverUsed) {
  const std::string planted_key(32, 'k');
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& key_file)> plant;
  };
  const std::vector<Case> cases = {
      {"readable by others", [&](const auto& key) {
         write_file(key, planted_key);
         ::chmod(key.c_str(), 0644);
       }},
      {"writable by the group", [&](const auto& key) {
         write_file(key, planted_key);
         ::chmod(key.c_str(), 0620);
       }},
      {"owned by another user", [&](const auto& key) {
         write_file(key, planted_key);
         ::chmod(key.c_str(), 0600);
         // Giving a file to another user needs root rights, so this case fails without them. The
         // -1 leaves the group as it is, and the mode is private, so the owner is the only reason
         // for refusal.
         ASSERT_EQ(::chown(key.c_str(), ::geteuid() + 4242, static_cast<gid_t>(-1)), 0);
       }},
      {"a link to another file", [&](const auto& key) {
         write_file(temp / "elsewhere", planted_key);
         ::chmod((temp / "elsewhere").c_str(), 0600);
         // The target is private and our own, so a check that followed the link would find nothing
         // wrong. The refusal has to come from the link itself.
         std::filesystem::create_directories(key.parent_path());
         std::filesystem::create_symlink(temp / "elsewhere", key);
       }},
      {"a FIFO", [&](const auto& key) {
         std::filesystem::create_directories(key.parent_path());
         // Opening a FIFO for reading normally blocks until a writer appears, so a careless reader
         // would hang this test and not just fail it.
         ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto key_file = system.vault_key_path();
    // Removes the key that the previous case's protect call wrote. The file named elsewhere lies
    // outside this folder and stays, so the FIFO case checks it once more.
    std::filesystem::remove_all(key_file.parent_path());
    c.plant(key_file);
    posix::VaultKey planted;
    std::copy(planted_key.begin(), planted_key.end(), planted.begin());
    // Sealed directly under the planted key, this blob would open if the system used that key. The
    // reverse check below tries the planted key on a blob the system sealed.
    const auto theirs = posix::seal_vault_blob(planted, "their session", "e");
    ASSERT_TRUE(theirs);
    EXPECT_EQ(system.vault_unprotect(*theirs, "e"), std::nullopt) << "a planted session is not ours";

    const auto ours = system.vault_protect("our session", "e");
    ASSERT_TRUE(ours) << ours.error();
    EXPECT_EQ(posix::open_vault_blob(planted, *ours, "e"), std::nullopt) << "sealed under the planted key";
    EXPECT_EQ(system.vault_unprotect(*ours, "e"), "our session");
    struct stat info {};
    // lstat() does not follow links, so a link left in place would show up as one even if its
    // target were a proper key file.
    ASSERT_EQ(::lstat(key_file.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_uid, ::geteuid());
    if (std::filesystem::exists(temp / "elsewhere")) {
      EXPECT_EQ(read_file(temp / "elsewhere"), planted_key) << "a link's target is left alone";
    }
  }
}

// A keyring that answers only when the test lets it: locked, with an unlock prompt that
// nobody answers until then.
class HeldKeyring : public VaultKeyring {
 public:
  Result<std::optional<posix::VaultKey>> lookup(const std::filesystem::path&) override {
    std::unique_lock lock(mutex_);
    // Counted before the wait, so a test can see a question that was asked but not answered. The
    // wait gives up the mutex, which lets lookups() and release() run meanwhile.
    ++lookups_;
    // The condition is checked before sleeping and after each wake-up, so a release that came
    // earlier is not missed. released_ is not reset, so later calls pass straight through.
    released_changed_.wait(lock, [this] { return released_; });
    return kept_;
  }
  Status store(const std::filesystem::path&, const posix::VaultKey& key) override {
    std::unique_lock lock(mutex_);
    ++stores_;
    released_changed_.wait(lock, [this] { return released_; });
    kept_ = key;
    return Status::success();
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      // Set under the mutex; otherwise a waiter could find it false, miss the notification and
      // then sleep for good.
      released_ = true;
    }
    released_changed_.notify_all();
  }
  int lookups() {
    std::lock_guard lock(mutex_);
    return lookups_;
  }
  int stores() {
    std::lock_guard lock(mutex_);
    return stores_;
  }

 private:
  // Guards the counters, the flag and the kept key, because the test reads them while a keyring
  // call may be waiting on another thread.
  std::mutex mutex_;
  std::condition_variable released_changed_;
  bool released_ = false;
  int lookups_ = 0;
  int stores_ = 0;
  std::optional<posix::VaultKey> kept_;
};

// The steady clock is not moved by changes of the system time. The result is cut to whole
// milliseconds, so 299.9 ms counts as 299 and would not reach a patience of 300.
template <typename Call>
std::chrono::milliseconds time_of(Call&& call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// A locked keyring whose prompt nobody answers holds no caller past the first bounded wait,
// is asked once a run, and leaves the session unavailable rather than a key file beside it.
TEST_F(LinuxSystemTest, ALockedKeyringIsAskedOnceAndWaitedForOnlyOnce) {
  env.set("LOCALAPPDATA", (temp / "local").string());
  // Sealed by the file-only system, so vault.key already exists when the locked keyring comes into
  // play.
  const auto sealed_before = system.vault_protect("sealed while no keyring ran", "e");
  ASSERT_TRUE(sealed_before);
  auto keyring = std::make_shared<HeldKeyring>();
  const std::chrono::milliseconds patience(300);
  {
    LinuxSystem locked(keyring, patience);
    // The text could not be opened under any key; what counts is that this first call waits the
    // full 300 ms for the keyring.
    const auto first = time_of([&] { EXPECT_EQ(locked.vault_unprotect("not a blob", "e"), std::nullopt); });
    EXPECT_GE(first, patience);
    // Nobody waits again: each of these would take the patience if it did.
    const auto later = time_of([&] {
      EXPECT_EQ(locked.vault_unprotect(*sealed_before, "e"), "sealed while no keyring ran") << "vault.key still opens";
      for (int i = 0; i < 5; ++i) {
        const auto sealed = locked.vault_protect("session", "e");
        ASSERT_FALSE(sealed);
        EXPECT_EQ(sealed.error(), kKeyringLocked);
      }
    });
    // Six calls fall into this span. Waiting in each would take 1800 ms against the limit of 900,
    // which leaves room for a slow machine.
    EXPECT_LT(later, patience * 3);
    EXPECT_EQ(keyring->lookups(), 1);
    EXPECT_EQ(keyring->stores(), 0);

    // The user unlocks after all: the late answer is taken, still without a second lookup.
    keyring->release();
    auto sealed = locked.vault_protect("session", "e");
    // The released answer arrives on another thread, so the call is repeated for up to 200 times
    // 10 ms, about two seconds.
    for (int i = 0; i < 200 && !sealed; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      sealed = locked.vault_protect("session", "e");
    }
    ASSERT_TRUE(sealed) << sealed.error();
    EXPECT_EQ(locked.vault_unprotect(*sealed, "e"), "session");
    EXPECT_EQ(keyring->lookups(), 1);
    // The lookup found an empty keyring, so a key had to be stored there; the repeated calls must
    // not store it again.
    EXPECT_EQ(keyring->stores(), 1);
  }
  // A system that ends while its keyring call never returns does not wait for it either.
  auto stuck = std::make_shared<HeldKeyring>();
  const auto ended = time_of([&] {
    LinuxSystem locked(stuck, patience);
    EXPECT_EQ(locked.vault_unprotect("x", "e"), std::nullopt);
  });
  // The measured span includes the end of the LinuxSystem, which is destroyed inside the lambda.
  // One wait of 300 ms fits the limit of 900; joining the stuck call would never finish.
  EXPECT_LT(ended, patience * 3);
  // Lets the call still waiting inside this keyring come to an end.
  stuck->release();
}

// The headless test session runs a Secret Service (an unlocked keyring of its own).
class LinuxKeyringTest : public LinuxSystemTest {
 protected:
  void SetUp() override {
    env.set("LOCALAPPDATA", (temp / "local").string());
    // The lookup succeeds when the service answers, even if it holds no key for this path. A
    // failed ASSERT in SetUp() keeps the test body from running.
    ASSERT_TRUE(SecretServiceKeys().lookup(temp / "probe"))
        << "no Secret Service answers: run the tests in scripts/with-desktop-session.sh";
  }
  // Shares the data folder with the inherited file-only system, so the pair can play runs of the
  // program with and without a keyring.
  LinuxSystem keyring_system;
};

TEST_F(LinuxKeyringTest, TheKeyLivesInTheKeyringAndNeverOnDisk) {
  const auto blob = keyring_system.vault_protect("session", "e");
  ASSERT_TRUE(blob) << blob.error();
  EXPECT_FALSE(std::filesystem::exists(keyring_system.vault_key_path()));
  EXPECT_EQ(keyring_system.vault_unprotect(*blob, "e"), "session");
  // The key is filed under the data folder that would hold vault.key. Looking it up by that path
  // and opening the blob with it shows where the key really lives.
  const auto kept = SecretServiceKeys().lookup(temp / "local" / "quorvel");
  ASSERT_TRUE(kept && kept->has_value());
  EXPECT_EQ(posix::open_vault_blob(**kept, *blob, "e"), "session");
  EXPECT_EQ(system.vault_unprotect(*blob, "e"), std::nullopt) << "copying the data folder is not enough";

  // Another data folder has a key of its own.
  env.set("LOCALAPPDATA", (temp / "other").string());
  // The folder is part of the question at each call. A key remembered from the first folder would
  // wrongly open the blob here.
  EXPECT_EQ(keyring_system.vault_unprotect(*blob, "e"), std::nullopt);
}

TEST_F(LinuxKeyringTest, AKeyFileFromARunWithoutKeyringMovesInAndItsSessionStillOpens) {
  // Signed in while no keyring ran: the key sits in vault.key.
  const auto old_blob = system.vault_protect("signed in before", "e");
  ASSERT_TRUE(old_blob);
  ASSERT_TRUE(std::filesystem::exists(system.vault_key_path()));

  EXPECT_EQ(keyring_system.vault_unprotect(*old_blob, "e"), "signed in before");
  EXPECT_FALSE(std::filesystem::exists(keyring_system.vault_key_path())) << "moved into the keyring";
  // With vault.key gone, this second opening can succeed only if the key itself was kept and not
  // just used once.
  EXPECT_EQ(keyring_system.vault_unprotect(*old_blob, "e"), "signed in before");
  const auto new_blob = keyring_system.vault_protect("refreshed", "e");
  ASSERT_TRUE(new_blob);
  EXPECT_EQ(keyring_system.vault_unprotect(*new_blob, "e"), "refreshed");
  EXPECT_FALSE(std::filesystem::exists(keyring_system.vault_key_path()));
}

TEST_F(LinuxKeyringTest, AKeyFileMovesInOnTheFirstProtectToo) {
  const auto old_blob = system.vault_protect("signed in before", "e");
  ASSERT_TRUE(old_blob);
  // Here sealing is the first call. It has to take over the key from the file; a fresh key would
  // seal the new blob but leave old_blob closed for good.
  const auto new_blob = keyring_system.vault_protect("refreshed", "e");
  ASSERT_TRUE(new_blob);
  EXPECT_FALSE(std::filesystem::exists(keyring_system.vault_key_path()));
  EXPECT_EQ(keyring_system.vault_unprotect(*old_blob, "e"), "signed in before");
  EXPECT_EQ(keyring_system.vault_unprotect(*new_blob, "e"), "refreshed");
}

TEST_F(LinuxSystemTest, UrlGoesToTheHandlerAsOneArgumentWithoutAShell) {
  const auto log = temp / "handler.log";
  const auto handler = temp / "bin" / "xdg-open";
  // The script writes to a ".part" file and then renames it, so the loop below cannot see the log
  // half written. The first line records the number of arguments.
  write_file(handler, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + log.string() + ".part\"\nmv \"" +
                          log.string() + ".part\" \"" + log.string() + "\"\n");
  std::filesystem::permissions(handler, std::filesystem::perms::owner_all);
  // The script comes first in the search, and the system folders stay on the path because it needs
  // mv.
  env.set("PATH", (temp / "bin").string() + ":/usr/bin:/bin");
  // The space would split the address in a shell, and "$(...)", ";" and the backticks would run
  // commands. One argument with the text unchanged shows that no shell read it.
  const std::string url = "https://example.org/a b?x=1&y=$(touch pwned);`id`";
  ASSERT_TRUE(system.open_url(url));
  for (int i = 0; i < 500 && !std::filesystem::exists(log); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(read_file(log), "1\n" + url + "\n");
  // The path is relative, so a touch that did run would have left this file in the working
  // directory the handler inherits.
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(LinuxSystemTest, TheLinkSchemeGoesToThisProgramThroughAHiddenEntryAndXdgMime) {
  const auto entry = temp / "data" / "applications" / "quorvel-links.desktop";
  EXPECT_EQ(system.url_handler_entry_path("quorvel"), entry);
  write_file(entry, "[Desktop Entry]\nExec=/old/place/quorvel %u\n");  // a copy that has moved since
  ASSERT_TRUE(system.register_url_scheme("quorvel"));
  const auto text = read_file(entry);
  ASSERT_TRUE(text);
  const std::string executable = system.program_executable().value().string();
  // Expects the bare path, so the test program must lie in a folder whose name needs no quoting.
  // The surrounding line breaks make sure the whole line matches.
  EXPECT_NE(text->find("\nExec=" + executable + " %u\n"), std::string::npos) << *text;
  EXPECT_NE(text->find("\nMimeType=x-scheme-handler/quorvel;\n"), std::string::npos) << *text;
  EXPECT_NE(text->find("\nNoDisplay=true\n"), std::string::npos) << "not an entry of the applications menu";
  // xdg-open takes a plain path's quotes literally; only a path that needs them gets them.
  EXPECT_NE(url_handler_entry("/opt/my apps/quorvel", "quorvel").find("\nExec=\"/opt/my apps/quorvel\" %u\n"),
            std::string::npos);

  // xdg-mime runs in the background and names the entry the scheme's default handler.
  const auto defaults = temp / "config" / "mimeapps.list";
  // A missing list reads as empty text and so counts as not named yet, which lets the loop below
  // start before xdg-mime has written the file.
  const auto named = [&] {
    return read_file(defaults).value_or("").find("x-scheme-handler/quorvel=quorvel-links.desktop") != std::string::npos;
  };
  for (int i = 0; i < 1000 && !named(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(named()) << read_file(defaults).value_or("(no mimeapps.list)");

  // The next start finds both in place and starts no xdg-mime (a recording one on PATH);
  // once another program has taken the scheme, the start takes it back.
  const auto calls = temp / "xdg-mime.log";
  const auto recorder = temp / "bin" / "xdg-mime";
  write_file(recorder, "#!/bin/sh\necho \"$*\" >> \"" + calls.string() + "\"\n");
  std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
  env.set("PATH", (temp / "bin").string() + ":/usr/bin:/bin");
  ASSERT_TRUE(system.register_url_scheme("quorvel"));
  // That nothing happens cannot be polled for, so the test gives a wrongly started program a fixed
  // 300 ms to leave its trace.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(std::filesystem::exists(calls)) << read_file(calls).value_or("");
  write_file(defaults, "[Default Applications]\nx-scheme-handler/quorvel=elsewhere.desktop\n");
  ASSERT_TRUE(system.register_url_scheme("quorvel"));
  for (int i = 0; i < 500 && !std::filesystem::exists(calls); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The recorder appends, so a call made during the earlier start would appear here as an extra
  // line.
  EXPECT_EQ(read_file(calls).value_or(""), "default quorvel-links.desktop x-scheme-handler/quorvel\n");

  // The scheme becomes part of a file name and of a MIME type, so an empty one, a path, a space or
  // a capital letter is refused before it gets there.
  for (const char* scheme : {"", "../evil", "quor vel", "Quorvel"}) {
    EXPECT_FALSE(system.register_url_scheme(scheme)) << scheme;
  }
}

TEST_F(LinuxSystemTest, VerificationIsUnsignedAndMissingUrlHandlerFails) {
  EXPECT_EQ(system.verify_signature("/bin/sh").verdict, TrustVerdict::Unsigned);
  // The folder does not exist, so no handler can be found. open_url() has to report that failed
  // start to its caller, although it does not wait for a handler that did start.
  env.set("PATH", (temp / "empty").string());
  const Status opened = system.open_url("https://example.org/");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "No such file or directory");
}

}  // namespace
}  // namespace quorvel::platform::linux_desktop

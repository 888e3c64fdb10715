/*
 * Runs real installs, restarts and crashes of a versioned program folder and compares what they
 * leave on disk. The fixture builds versions/1.0.1 with a relative link named current pointing at
 * it, package() packs tarballs for install(), and the checks then read through current, as a
 * starting program would. Program files are shell scripts that carry their version in their text,
 * so comparing the text tells which version is in place. The later tests fork children, because a
 * restart replaces its process and a kill must not hit the test itself. The last test checks the
 * path and name rules alone, without touching the disk.
 */
#include "platform/linux/linux_installation.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <cstdlib>
#include <thread>

#include "support/temp_folder.h"

namespace quorvel::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// A program that records how it was started, standing in for the real one.
std::string program_script(const std::string& version) {
  // The record has three fields: version, arguments joined by spaces, and the failure variable,
  // where ":-" turns an unset variable into empty text. Version 1.0.2 started with "a b" and no
  // failure writes "1.0.2|a b|".
  return "#!/bin/sh\nprintf '%s|%s|%s\\n' '" + version +
         "' \"$*\" \"${QUORVEL_UPDATE_INSTALL_FAILED:-}\" > \"$QUORVEL_TEST_RECORD\"\n";
}

void make_executable(const fs::path& file) { ::chmod(file.c_str(), 0755); }

// An ASSERT returns only from this helper, so after a failed command the test is marked failed but
// its caller goes on.
void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

class LinuxInstallationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be set before install_first_version(), which builds its paths from it.
    root_ = folder_ / "lib" / "quorvel";
    install_first_version();
  }

  void install_first_version() {
    write_file(root_ / "versions" / "1.0.1" / "bin" / "quorvel", program_script("1.0.1"));
    make_executable(root_ / "versions" / "1.0.1" / "bin" / "quorvel");
    write_file(root_ / "versions" / "1.0.1" / "share" / "page.js", "old page");
    // The target is relative, so it resolves against root_. Creating the link fails when current
    // already exists, so a second call needs root_ emptied first.
    fs::create_symlink("versions/1.0.1", root_ / "current");
  }

  // Spelled through versions/1.0.1 and not through current, so it still means the old version
  // after an install has switched the link.
  fs::path running_executable() const { return root_ / "versions" / "1.0.1" / "bin" / "quorvel"; }

  // A release tarball of a version folder; `extra` runs inside the folder before packing.
  fs::path package(const std::string& version, const std::string& payload = "new page",
                   const std::string& extra = "") {
    // The folder and the tarball are named by version alone. A second call with the same version
    // writes into the same folder and replaces the tarball, which suits the refusal cases that
    // pack 1.0.9 several times with the same content.
    const fs::path source = folder_ / ("source-" + version);
    write_file(source / "bin" / "quorvel", program_script(version));
    make_executable(source / "bin" / "quorvel");
    write_file(source / "share" / "page.js", payload);
    if (!extra.empty()) run("cd '" + source.string() + "' && " + extra);
    const fs::path tarball = folder_ / (version + ".tar.gz");
    // Packing "." gives members such as "./bin/quorvel", so an install has to accept names with a
    // leading "./".
    run("tar -czf '" + tarball.string() + "' -C '" + source.string() + "' .");
    return tarball;
  }

  // A package file holding `bytes`.
  fs::path package_of(const std::string& name, const std::string& bytes) {
    write_file(folder_ / name, bytes);
    return folder_ / name;
  }

  std::string current_version() const {
    std::error_code error;
    // For the target "versions/1.0.1" this gives "1.0.1". A missing link yields an empty string
    // and no exception, which expect_complete_current() then reports as an unknown version.
    return fs::read_symlink(root_ / "current", error).filename().string();
  }

  // What a start right now would run: `current` names a complete version.
  void expect_complete_current(const std::map<std::string, std::string>& pages) const {
    const std::string version = current_version();
    // Leaves the helper before pages.at(version) below, which would throw for a version that is
    // not in the map.
    ASSERT_TRUE(pages.count(version)) << "current names " << version;
    const fs::path program = root_ / "current" / "bin" / "quorvel";
    // The script text contains the version, so this also catches a link that names one version
    // while the folder holds the files of another.
    EXPECT_EQ(read_file(program), program_script(version));
    EXPECT_EQ(::access(program.c_str(), X_OK), 0);
    EXPECT_EQ(read_file(root_ / "current" / "share" / "page.js"), pages.at(version));
  }

  std::vector<std::string> names_in(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted to match a literal list. Hidden
    // names are listed too, so a leftover work folder starting with a dot makes the comparison
    // fail.
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder folder_;
  fs::path root_;
};

TEST_F(LinuxInstallationTest, InstallSwitchesCurrentAndKeepsThePreviousUntilSettled) {
  LinuxInstallation installation(running_executable());
  EXPECT_EQ(installation.platform_key(), "linux-x86_64");
  const Status installed = installation.install(package("1.0.2"), "1.0.2");
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(current_version(), "1.0.2");
  expect_complete_current({{"1.0.2", "new page"}});
  // The running version stays until the new one has started and settles.
  EXPECT_EQ(names_in(root_ / "versions"), (std::vector<std::string>{"1.0.1", "1.0.2"}));
  // Nothing but these two names may remain, so a helper link or work folder left beside current by
  // the switch would show here.
  EXPECT_EQ(names_in(root_), (std::vector<std::string>{"current", "versions"}));

  // Built from the new version's path, this object plays the new program after its start. Its
  // settle() may drop 1.0.1, since that is no longer the folder it runs from.
  LinuxInstallation started(root_ / "versions" / "1.0.2" / "bin" / "quorvel");
  started.settle();
  EXPECT_EQ(names_in(root_ / "versions"), (std::vector<std::string>{"1.0.2"}));
  expect_complete_current({{"1.0.2", "new page"}});
}

TEST_F(LinuxInstallationTest, RefusesBrokenOrUnsafePackagesAndChangesNothing) {
  write_file(folder_ / "outside.txt", "outside");
  // The link chain looks harmless as text: share/here/../.. collapses to the version folder. But
  // here points at share itself, so following the chain goes from share to the version folder and
  // then one level higher, into versions. Judging links by their text alone would let it through.
  const struct {
    std::string name;
    fs::path package;
    std::string version;
  } cases[] = {
      {"not a tarball", package_of("not-gzip", "this is not gzip"), "1.0.2"},
      {"no package file", folder_ / "missing.tar.gz", "1.0.2"},
      {"empty tarball", [&] {
         // An empty member list makes a valid archive with no entries, so this case is about the
         // missing program and not about a broken file.
         run("tar -czf '" + (folder_ / "empty.tar.gz").string() + "' -T /dev/null");
         return folder_ / "empty.tar.gz";
       }(), "1.0.2"},
      {"truncated", package_of("truncated", read_file(package("1.0.3")).value().substr(0, 100)), "1.0.3"},
      {"no program", package("1.0.4", "p", "rm bin/quorvel"), "1.0.4"},
      {"program not executable", package("1.0.5", "p", "chmod -x bin/quorvel"), "1.0.5"},
      {"absolute link", package("1.0.6", "p", "ln -s /etc/passwd share/passwd"), "1.0.6"},
      {"relative link out of the version folder", package("1.0.10", "p", "ln -s ../../../../outside.txt share/o"),
       "1.0.10"},
      {"link chain out of the version folder", package("1.0.11", "p", "ln -s . share/here && ln -s here/../.. share/up"),
       "1.0.11"},
      {"member above its folder", [&] {
         // A member named ../outside.txt would land in versions/ beside the others.
         run("cd '" + (folder_ / "lib").string() + "' && tar -czPf ../escape.tar.gz ../outside.txt");
         return folder_ / "escape.tar.gz";
       }(), "1.0.7"},
      {"absolute member", [&] {
         // By default tar strips the leading slash from member names; -P keeps it. Without -P this
         // archive would hold an ordinary relative path and test nothing. The case above needs it
         // for its "../" in the same way.
         run("tar -czPf '" + (folder_ / "absolute.tar.gz").string() + "' '" + (folder_ / "outside.txt").string() + "'");
         return folder_ / "absolute.tar.gz";
       }(), "1.0.8"},
      {"version naming another folder", package("1.0.9"), "../../escaped"},
      {"hidden version", package("1.0.9"), ".incoming-x"},
      {"version with a slash", package("1.0.9"), "1.0/9"},
      {"empty version", package("1.0.9"), ""},
      {"the running version", package("1.0.1"), "1.0.1"},
  };
  LinuxInstallation installation(running_executable());
  for (const auto& c : cases) {
    const Status installed = installation.install(c.package, c.version);
    EXPECT_FALSE(installed) << c.name;
    EXPECT_EQ(names_in(root_ / "versions"), (std::vector<std::string>{"1.0.1"})) << c.name;
    EXPECT_EQ(names_in(root_), (std::vector<std::string>{"current", "versions"})) << c.name;
    // The package for the running version carries "new page", so finding "old page" shows that the
    // folder in use was not overwritten.
    expect_complete_current({{"1.0.1", "old page"}});
  }
  EXPECT_FALSE(fs::exists(folder_ / "escaped"));
  EXPECT_FALSE(fs::exists(folder_ / "lib" / "quorvel" / "versions" / "outside.txt"));
}

TEST_F(LinuxInstallationTest, LinksInsideTheVersionFolderAreKept) {
  LinuxInstallation installation(running_executable());
  const Status installed =
      installation.install(package("1.0.2", "new page", "ln -s ../share/page.js bin/page && ln -s share/page.js top"),
                           "1.0.2");
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(read_file(root_ / "current" / "bin" / "page"), "new page");
  EXPECT_EQ(read_file(root_ / "current" / "top"), "new page");
}

// A small signed tarball must not fill the disk: the unpacked total and every entry are
// capped, whatever the headers claim, and nothing of it stays.
TEST_F(LinuxInstallationTest, UnpackingStopsAtItsLimits) {
  // The limits hold the cap for one entry first, then the cap for the total. In the first case the
  // 5120-byte page exceeds 4096 while the total cap is far away. In the second, page and copy make
  // 10240 bytes against a total of 8192, though each is well under its own cap. The repeated
  // letter compresses to very little, so the size of the tarball would give no warning.
  const std::string five_kib(5 * 1024, 'x');
  const struct {
    std::string name;
    fs::path package;
    UnpackLimits limits;
  } cases[] = {
      {"one entry past its cap", package("1.0.2", five_kib), {4 * 1024, 1 << 20}},
      {"the total past its cap", package("1.0.3", five_kib, "cp share/page.js share/copy.js"), {1 << 20, 8 * 1024}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinuxInstallation installation(running_executable(), {}, c.limits);
    const Status installed = installation.install(c.package, "1.0.9");
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), kReleaseTooLarge);
    EXPECT_EQ(names_in(root_ / "versions"), (std::vector<std::string>{"1.0.1"}));
    expect_complete_current({{"1.0.1", "old page"}});
  }
  // Within the limits the same package installs.
  LinuxInstallation roomy(running_executable(), {}, {8 * 1024, 16 * 1024});
  // The 5120-byte page fits the 8192-byte entry cap, and with the short script the total stays
  // under 16384, so the refusal above came from the caps and not from the package.
  EXPECT_TRUE(roomy.install(cases[0].package, "1.0.2"));
}

TEST_F(LinuxInstallationTest, OnlyAnInstalledOwnCopyIsReplaceable) {
  EXPECT_EQ(LinuxInstallation(running_executable()).facts().replaceable, true);
  EXPECT_EQ(LinuxInstallation(running_executable()).facts().foreign_owner, false);
  // A build tree, or a version that is not the current one.
  write_file(folder_ / "build" / "bin" / "quorvel", "x");
  EXPECT_FALSE(LinuxInstallation(folder_ / "build" / "bin" / "quorvel").facts().replaceable);
  // This copy has the right folder shape, but current names 1.0.1, so the shape alone is not
  // enough.
  write_file(root_ / "versions" / "0.9.0" / "bin" / "quorvel", "x");
  EXPECT_FALSE(LinuxInstallation(root_ / "versions" / "0.9.0" / "bin" / "quorvel").facts().replaceable);
  // install() has to refuse by itself; it cannot rely on the caller having asked facts() first.
  const Status refused = LinuxInstallation(folder_ / "build" / "bin" / "quorvel").install(package("1.0.2"), "1.0.2");
  EXPECT_FALSE(refused);

  // Owned by someone else (root's installations, seen by a user): never ours to change.
  if (::geteuid() == 0) {
    // Giving a folder away needs root, so ordinary users skip this part. Only root_ itself changes
    // owner, not what lies below it.
    ASSERT_EQ(::chown(root_.c_str(), 65534, 65534), 0);
    EXPECT_TRUE(LinuxInstallation(running_executable()).facts().foreign_owner);
  }
}

TEST_F(LinuxInstallationTest, RestartRunsTheCurrentProgramWithTheSameArguments) {
  LinuxInstallation installation(running_executable());
  ASSERT_TRUE(installation.install(package("1.0.2"), "1.0.2"));
  std::string own_arguments;
  {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The script sees the arguments after the program name, joined by spaces.
    all = all.substr(all.find('\0') + 1);
    // The kernel ends each argument with a zero byte. "prog", "--a", "b" is cut to "--a", "b",
    // becomes "--a b " here and loses its last space below, which is how "$*" prints it in the
    // script.
    for (char& c : all) c = c == '\0' ? ' ' : c;
    if (!all.empty() && all.back() == ' ') all.pop_back();
    own_arguments = all;
  }
  for (const bool failed : {false, true}) {
    const fs::path record = folder_ / (failed ? "after-failure" : "after-success");
    // A successful restart() does not return, so it runs in a child that inherits the finished
    // install.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::setenv("QUORVEL_TEST_RECORD", record.c_str(), 1);
      ::setenv(kInstallFailedVariable, "stale", 1);
      // The variable already holds "stale", so a restart without a failure has to clear it and not
      // just leave it alone. The record then ends in an empty field, and in "1" after a failure.
      installation.restart(failed);
      ::_exit(99);  // not reached: restart replaces the process
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // Zero comes from the script itself; 99 would mean that restart() returned. The record names
    // 1.0.2 although the object was built from 1.0.1, so the restart follows current.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file(record), "1.0.2|" + own_arguments + "|" + (failed ? "1" : "") + "\n");
  }
}

// A crash at any moment of an install leaves a version that starts: the old or the new one.
TEST_F(LinuxInstallationTest, KilledDuringInstallTheNextStartRunsTheOldOrTheNewVersion) {
  const std::string big_page(4 * 1024 * 1024, 'n');
  const fs::path release = package("1.0.2", big_page);
  const std::map<std::string, std::string> pages = {{"1.0.1", "old page"}, {"1.0.2", big_page}};

  auto install_in_child = [&](const std::string& kill_at_step) {
    const pid_t child = ::fork();
    if (child == 0) {
      // SIGKILL cannot be caught, so the install gets no chance to clean up at that step. The
      // timed kills pass an empty name, which is meant to match no step, and end the child from
      // outside.
      LinuxInstallation installation(running_executable(), [&](std::string_view step) {
        if (step == kill_at_step) ::kill(::getpid(), SIGKILL);
      });
      ::_exit(installation.install(release, "1.0.2") ? 0 : 1);
    }
    return child;
  };
  // The release tarball lies outside root_, so it survives the removal and serves all the rounds.
  auto reset = [&] {
    fs::remove_all(root_);
    install_first_version();
  };
  auto expect_recovers = [&](const std::string& moment) {
    SCOPED_TRACE(moment);
    expect_complete_current(pages);
    // The version that starts tidies what the crash left, and the next update works.
    const std::string survivor = current_version();
    LinuxInstallation(root_ / "versions" / survivor / "bin" / "quorvel").settle();
    EXPECT_EQ(names_in(root_ / "versions"), std::vector<std::string>{survivor});
    EXPECT_EQ(names_in(root_), (std::vector<std::string>{"current", "versions"}));
    reset();
  };

  for (const std::string step : {"unpacking", "unpacked", "placed", "linked", "switched"}) {
    const pid_t child = install_in_child(step);
    int status = 0;
    ::waitpid(child, &status, 0);
    // If the install did not report this step, the child would exit normally and fail here, so a
    // renamed step cannot pass unnoticed.
    ASSERT_TRUE(WIFSIGNALED(status)) << step;
    expect_recovers("killed at " + step);
  }
  // And at moments inside the steps.
  for (const int delay_ms : {0, 2, 5, 10, 20, 40, 80}) {
    const pid_t child = install_in_child("");
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    ::kill(child, SIGKILL);
    // The child may have finished before the kill, so its status is not checked. Until waitpid()
    // collects it, its process number is not reused, and a late kill reaches nobody else.
    int status = 0;
    ::waitpid(child, &status, 0);
    expect_recovers("killed after " + std::to_string(delay_ms) + " ms");
  }
}

TEST(InstallLayout, ReadsTheLayoutAndRefusesUnsafeNames) {
  const auto layout = layout_of("/home/vet/.local/lib/quorvel/versions/1.2.0/bin/quorvel");
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->root, fs::path("/home/vet/.local/lib/quorvel"));
  EXPECT_EQ(layout->version_folder, fs::path("/home/vet/.local/lib/quorvel/versions/1.2.0"));
  // The path through current stays valid when a later update replaces the version folder. A path
  // without the layout comes back unchanged, as the loop below checks.
  EXPECT_EQ(lasting_program_path("/home/vet/.local/lib/quorvel/versions/1.2.0/bin/quorvel"),
            fs::path("/home/vet/.local/lib/quorvel/current/bin/quorvel"));
  for (const char* outside : {"/work/build/bin/quorvel", "/usr/bin/quorvel", "relative/versions/1/bin/quorvel",
                              "/x/versions/.incoming-1/bin/quorvel"}) {
    EXPECT_FALSE(layout_of(outside)) << outside;
    EXPECT_EQ(lasting_program_path(outside), fs::path(outside));
  }

  // All 65 characters are of an allowed kind, so only the length can be the reason for refusal.
  // The table keeps a pointer into this string, so it has to outlive the table.
  const std::string too_long(65, '1');
  const struct {
    const char* name;
    bool valid;
  } versions[] = {{"1.2.0", true},  {"1.2.0-beta+7", true}, {"v2_0", true},     {"", false},
                  {".hidden", false}, {"..", false},        {"1/2", false},     {"1 2", false},
                  {"1.2\n", false},  {too_long.c_str(), false}};
  for (const auto& v : versions) EXPECT_EQ(valid_version_folder_name(v.name), v.valid) << v.name;

  // One leading "./" and a trailing slash are dropped. Elsewhere an empty, "." or ".." part leads
  // to refusal instead of being tidied up, and "./" is refused because nothing is left of it.
  const struct {
    const char* name;
    const char* safe;  // nullptr: refused
  } paths[] = {{"bin/quorvel", "bin/quorvel"}, {"./bin/quorvel", "bin/quorvel"}, {"./share/", "share"},
               {"../x", nullptr},             {"bin/../../x", nullptr},         {"/etc/passwd", nullptr},
               {"bin//quorvel", nullptr},     {"./", nullptr},                  {"bin/./quorvel", nullptr}};
  for (const auto& p : paths) {
    const auto safe = safe_archive_path(p.name);
    if (p.safe) {
      ASSERT_TRUE(safe) << p.name;
      EXPECT_EQ(*safe, fs::path(p.safe));
    } else {
      EXPECT_FALSE(safe) << p.name;
    }
  }
}

}  // namespace
}  // namespace quorvel::platform::linux_desktop

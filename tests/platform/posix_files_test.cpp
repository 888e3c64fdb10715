/*
 * Runs the POSIX file helpers on a real file system: replacing a file whole, reading with a size
 * limit, deleting and moving aside. A test that touches the disk works in its own temporary
 * folder, so no files pass from one test to the next. Where a test needs a file-size limit, a
 * sudden death or competing writers, it forks children and judges them by how they ended. A child
 * leaves through _exit or a signal, so it never runs the parent's cleanup or the remaining tests.
 * The parent waits for its children before it checks what is left in the folder.
 */
#include "platform/posix/posix_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <functional>

#include "platform/api/system.h"
#include "support/temp_folder.h"

namespace quorvel::platform::posix {
namespace {

using quorvel::testing::read_file;
using quorvel::testing::TempFolder;
using quorvel::testing::write_file;

TEST(PosixFiles, TemporaryNamePatternKeepsTheStem) {
  struct Case {
    const char* target;
    const char* pattern;
  };
  // Only the last extension gives way to the suffix: archive.tar.gz keeps archive.tar, and
  // session, which has none, is kept whole. session.bin and session therefore share one pattern.
  const std::vector<Case> cases = {
      {"/a/quorvel/settings.json", "settings.XXXXXX.tmp"},
      {"/a/quorvel/session.bin", "session.XXXXXX.tmp"},
      {"/a/quorvel/session", "session.XXXXXX.tmp"},
      {"/a/quorvel/archive.tar.gz", "archive.tar.XXXXXX.tmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(temporary_name_pattern(c.target), c.pattern);
  }
}

// Names in `folder` other than the target and its lock file.
std::vector<std::string> other_files(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The lock file outlives the write that made it, so it does not count as a leftover. Directory
    // order is unspecified, which is harmless while callers expect at most one name here.
    if (name != "settings.json" && name != "settings.json.lock") names.push_back(name);
  }
  return names;
}

TEST(PosixFiles, AtomicReplaceCreatesFoldersAndReplacesWhole) {
  TempFolder temp;
  const auto target = temp / "a" / "b" / "settings.json";
  // Neither folder exists yet, so the write has to create both. The first text is the longer one:
  // if the second were written over it without truncation, the tail of the first would show.
  ASSERT_TRUE(atomic_replace(target, "first, and longer"));
  ASSERT_TRUE(atomic_replace(target, "second"));
  EXPECT_EQ(read_file(target), "second");
  EXPECT_TRUE(other_files(temp / "a" / "b").empty());
  EXPECT_EQ(read_whole_file(target).value(), "second");
  // A missing file is a successful read that holds no value, not an error, so callers can tell
  // "nothing saved yet" from a read that failed.
  EXPECT_EQ(read_whole_file(temp / "missing").value(), std::nullopt);
}

TEST(PosixFiles, WriteFailingHalfwayLeavesTheTargetAndNoTemporaryFile) {
  TempFolder temp;
  const auto target = temp / "settings.json";
  write_file(target, "old");
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The file-size limit makes write() fail with EFBIG after 16 bytes.
    ::signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ has to be ignored by now, since its default action would kill the process before
    // write() could return an error. This sets the hard limit too, which an unprivileged process
    // cannot raise again, so it must happen in the child.
    rlimit limit{16, 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The first write() can take 16 of the 4096 bytes and return a short count; the next one
    // fails. The writer must therefore carry on after a short count and report the later error.
    const Status written = atomic_replace(target, std::string(4096, 'x'));
    // A failed expectation in the child would not reach the parent's test result, so the checks
    // are folded into one exit code.
    const bool as_expected =
        !written && written.error() == "File too large" && other_files(temp.path()).empty();
    ::_exit(as_expected ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // WEXITSTATUS means something only after a normal exit, so a child killed by a signal stops the
  // test here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(target), "old");
}

TEST(PosixFiles, DeleteFile) {
  TempFolder temp;
  write_file(temp / "f", "x");
  EXPECT_TRUE(delete_file(temp / "f"));
  EXPECT_FALSE(std::filesystem::exists(temp / "f"));
  // The file is already gone, and deleting it again still succeeds: absence is the state the
  // caller asked for.
  EXPECT_TRUE(delete_file(temp / "f"));
  write_file(temp / "file", "x");
  // Here a parent of the path is a regular file, which the system reports as ENOTDIR rather than
  // ENOENT. That is passed on as a failure, unlike a file that is merely absent.
  const Status under_a_file = delete_file(temp / "file" / "child");
  ASSERT_FALSE(under_a_file);
  EXPECT_EQ(under_a_file.error(), "Not a directory");
}

TEST(PosixFiles, MoveAsideNeverReplacesWhatIsAtTheNewName) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& copy)> plant;  // what sits at the new name
    std::optional<std::string> error;                              // nullopt: moved
  };
  const std::vector<Case> cases = {
      {"free name", [](const std::filesystem::path&) {}, std::nullopt},
      {"older copy", [](const std::filesystem::path& copy) { write_file(copy, "older"); }, "File exists"},
      {"folder", [](const std::filesystem::path& copy) { std::filesystem::create_directories(copy); },
       "File exists"},
      {"dangling link",
       [](const std::filesystem::path& copy) { std::filesystem::create_symlink(copy.parent_path() / "x", copy); },
       "File exists"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const auto file = temp / "settings.json";
    const auto copy = temp / "settings.invalid.json";
    write_file(file, "original");
    c.plant(copy);
    // symlink_status looks at the name itself. The dangling link points to a missing "x", so a
    // check that followed links would take the name for free. The type recorded here is compared
    // after the move to show that the planted entry is still there.
    const auto planted = std::filesystem::symlink_status(copy).type();
    const Status moved = move_aside(file, copy);
    if (c.error) {
      ASSERT_FALSE(moved);
      EXPECT_EQ(moved.error(), *c.error);
      EXPECT_EQ(read_file(file), "original");
      EXPECT_EQ(std::filesystem::symlink_status(copy).type(), planted);
      // Only the planted regular file has contents to compare; for the folder and the link the
      // type check above has to do.
      if (planted == std::filesystem::file_type::regular) {
        EXPECT_EQ(read_file(copy), "older");
      }
    } else {
      ASSERT_TRUE(moved) << moved.error();
      EXPECT_FALSE(std::filesystem::exists(file));
      EXPECT_EQ(read_file(copy), "original");
    }
  }
}

TEST(PosixFiles, ReadsOnlyRegularFilesUpToTheLimit) {
  TempFolder temp;
  ASSERT_EQ(::mkfifo((temp / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directories(temp / "folder");
  write_file(temp / "huge", "");
  // Resizing extends the empty file without writing its bytes. One byte over the limit must be
  // refused, while exactly the limit, as in "at-limit", must be read whole.
  std::filesystem::resize_file(temp / "huge", kMaxFileBytes + 1);
  write_file(temp / "at-limit", "");
  std::filesystem::resize_file(temp / "at-limit", kMaxFileBytes);
  std::filesystem::create_symlink(temp / "at-limit", temp / "link");

  struct Case {
    std::filesystem::path path;
    std::optional<std::string> error;  // nullopt: read whole
  };
  const std::vector<Case> cases = {
      {"/dev/zero", kNotARegularFile},  // endless: once ran out of memory
      {temp / "fifo", kNotARegularFile},  // once waited forever for a writer
      {temp / "folder", "Is a directory"},
      {temp / "huge", kFileTooLarge},
      {temp / "at-limit", std::nullopt},
      {temp / "link", std::nullopt},  // a user's link to their file is followed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    const auto read = read_whole_file(c.path);
    if (c.error) {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), *c.error);
    } else {
      ASSERT_TRUE(read) << read.error();
      // Both rows that succeed end at the "at-limit" file, one directly and one through the link,
      // so one size fits both.
      EXPECT_EQ(read->value().size(), kMaxFileBytes);
    }
  }
}

TEST(PosixFiles, WrittenFilesAndNewFoldersArePrivateWhateverTheUmask) {
  TempFolder temp;
  // With a umask of 0 the system removes no permission bits, so the modes seen below are the ones
  // the writer asked for. The umask belongs to the whole process and is put back before the first
  // assertion that could leave the test.
  const mode_t old_umask = ::umask(0);
  const Status written = atomic_replace(temp / "a" / "b" / "settings.json", "x");
  ::umask(old_umask);
  ASSERT_TRUE(written) << written.error();
  for (const auto& [path, mode] : std::vector<std::pair<std::filesystem::path, mode_t>>{
           {temp / "a", 0700}, {temp / "a" / "b", 0700}, {temp / "a" / "b" / "settings.json", 0600}}) {
    struct stat info {};
    // The mask drops the file-type bits, which st_mode also carries, and leaves the permissions.
    ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
    EXPECT_EQ(info.st_mode & 0777, mode) << path;
  }
}

TEST(PosixFiles, PlantedLinksAtTemporaryNamesAreNeverFollowed) {
  TempFolder temp;
  write_file(temp / "victim", "precious");
  write_file(temp / "q" / "settings.json", "old");
  // Links at the names a writer might pick: the old fixed one and leftover-looking ones.
  for (const char* name : {"settings.tmp", "settings.AAAAAA.tmp", "settings.json.tmp"}) {
    std::filesystem::create_symlink(temp / "victim", temp / "q" / name);
  }
  ASSERT_TRUE(atomic_replace(temp / "q" / "settings.json", "new"));
  // Had the writer opened one of the links as its temporary file, the victim would now hold "new".
  EXPECT_EQ(read_file(temp / "victim"), "precious");
  EXPECT_EQ(read_file(temp / "q" / "settings.json"), "new");
  // The target itself must be a regular file: renaming a planted link onto it would also leave a
  // readable name, but one that leads to the victim.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(temp / "q" / "settings.json")));
}

TEST(PosixFiles, ALockedFileFailsTheWriteWithinBoundsAndStaysIntact) {
  TempFolder temp;
  const auto target = temp / "settings.json";
  // This write also creates the lock file, which the open below needs because it does not pass
  // O_CREAT.
  ASSERT_TRUE(atomic_replace(target, "old"));
  const int holder = ::open(write_lock_path_for(target).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  // A flock lock belongs to the open file description, not to the process, so a separate open of
  // the same file conflicts with it even here, and no second process is needed.
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  const Status written = atomic_replace(target, "new");  // waits the full five seconds
  ::close(holder);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "another process kept settings.json locked");
  EXPECT_EQ(read_file(target), "old");
  EXPECT_TRUE(atomic_replace(target, "new")) << "the lock is free again";
}

// Eight processes replace one file at once while another reads it: every write succeeds
// and every read sees one writer's bytes whole.
TEST(PosixFiles, ManyWritingProcessesLoseNothingAndReadersSeeWholeFiles) {
  TempFolder temp;
  const auto target = temp / "shared" / "settings.json";
  constexpr int kWriters = 8;
  constexpr int kWrites = 25;
  // Each payload is exactly 32768 bytes. For writer 0, round 0 the head takes 17 bytes and the
  // ending 4, which leaves 32747 letters "a". A fixed length and a fixed ending let the reader
  // spot a cut-off file whoever wrote it.
  const auto payload = [](int writer, int round) {
    const std::string head = "writer " + std::to_string(writer) + " round " + std::to_string(round) + "\n";
    return head + std::string(32768 - head.size() - 4, static_cast<char>('a' + writer)) + "end\n";
  };
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      int failures = 0;
      for (int round = 0; round < kWrites; ++round) {
        if (!atomic_replace(target, payload(writer, round))) ++failures;
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
    children.push_back(child);
  }
  int partial_reads = 0;
  for (int i = 0; i < 400; ++i) {
    // These reads run before the parent waits for the children, so they can overlap the 200 writes
    // (8 writers, 25 rounds each).
    const auto read = read_whole_file(target);
    // Until the first writer finishes there is no file, and such a read has nothing to judge.
    if (!read || !read->has_value()) continue;
    const std::string& bytes = **read;
    if (bytes.size() != 32768 || !bytes.ends_with("end\n")) ++partial_reads;
  }
  // All writers must have ended before the folder is checked, or the temporary file of a live one
  // would count as left behind.
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer's write failed";
  }
  EXPECT_EQ(partial_reads, 0);
  EXPECT_TRUE(other_files(temp / "shared").empty()) << "no temporary file is left behind";
}

// SIGKILL cannot be caught, so no destructor or exit handler gets to remove the temporary file.
void die_now(const std::filesystem::path&) { ::kill(::getpid(), SIGKILL); }

TEST(PosixFiles, TemporaryFilesOfAWriterThatDiedAreRemovedByTheNextWrite) {
  TempFolder temp;
  const auto target = temp / "settings.json";
  ASSERT_TRUE(atomic_replace(target, "old"));
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // Set after the fork, the hook exists only in the child's memory, and the parent's later write
    // runs to its end.
    testing::set_after_temporary_written(&die_now);
    (void)atomic_replace(target, "new");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Death by signal proves that the hook ran; otherwise the child would have reached _exit(0).
  ASSERT_TRUE(WIFSIGNALED(status));
  const auto left = other_files(temp.path());
  ASSERT_EQ(left.size(), 1u);
  // The temporary file already holds the full new text while the target is still old, so the child
  // died between writing and renaming.
  EXPECT_EQ(read_file(temp / left[0]), "new");
  EXPECT_EQ(read_file(target), "old");

  write_file(temp / "settings.notes.tmp", "not ours");  // other names are left alone
  ASSERT_TRUE(atomic_replace(target, "newer"));
  // The dead writer's file is gone. "notes" has five letters where the name pattern has six X's,
  // so that file does not fit the pattern and stays.
  EXPECT_EQ(other_files(temp.path()), std::vector<std::string>{"settings.notes.tmp"});
}

}  // namespace
}  // namespace quorvel::platform::posix

#include "platform/posix/posix_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_folder.h"

namespace quorvel::platform::posix {
namespace {

using quorvel::testing::read_file;
using quorvel::testing::TempFolder;
using quorvel::testing::write_file;

TEST(PosixFiles, TemporaryNameReplacesTheExtension) {
  struct Case {
    const char* target;
    const char* temporary;
  };
  const std::vector<Case> cases = {
      {"/a/quorvel/settings.json", "/a/quorvel/settings.tmp"},
      {"/a/quorvel/session.bin", "/a/quorvel/session.tmp"},
      {"/a/quorvel/session", "/a/quorvel/session.tmp"},
      {"/a/quorvel/archive.tar.gz", "/a/quorvel/archive.tar.tmp"},
      {"/a/.hidden", "/a/.hidden.tmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(temporary_path_for(c.target), std::filesystem::path(c.temporary));
  }
}

TEST(PosixFiles, AtomicReplaceCreatesFoldersAndReplacesWhole) {
  TempFolder temp;
  const auto target = temp / "a" / "b" / "settings.json";
  ASSERT_TRUE(atomic_replace(target, "first, and longer"));
  ASSERT_TRUE(atomic_replace(target, "second"));
  EXPECT_EQ(read_file(target), "second");
  EXPECT_FALSE(std::filesystem::exists(temp / "a" / "b" / "settings.tmp"));
  EXPECT_EQ(read_whole_file(target).value(), "second");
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
    rlimit limit{16, 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const Status written = atomic_replace(target, std::string(4096, 'x'));
    const bool as_expected = !written && written.error() == "File too large" &&
                             !std::filesystem::exists(temp / "settings.tmp");
    ::_exit(as_expected ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(target), "old");
}

TEST(PosixFiles, DeleteFile) {
  TempFolder temp;
  write_file(temp / "f", "x");
  EXPECT_TRUE(delete_file(temp / "f"));
  EXPECT_FALSE(std::filesystem::exists(temp / "f"));
  EXPECT_TRUE(delete_file(temp / "f"));
  write_file(temp / "file", "x");
  const Status under_a_file = delete_file(temp / "file" / "child");
  ASSERT_FALSE(under_a_file);
  EXPECT_EQ(under_a_file.error(), "Not a directory");
}

}  // namespace
}  // namespace quorvel::platform::posix

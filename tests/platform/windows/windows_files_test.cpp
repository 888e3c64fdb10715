// The Windows desktop's files: atomic replace through MoveFileExW, the private access list
// on what we create, the refusal of folders others can change, the per-file write lock.

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/api/system.h"
#include "platform/windows/handle.h"
#include "platform/windows/private_access.h"
#include "platform/windows/win_files.h"
#include "support/temp_folder.h"

namespace quorvel::platform::windows {
namespace {

using quorvel::testing::TempFolder;

// READ_CONTROL is enough to read the access list, and FILE_FLAG_BACKUP_SEMANTICS is what lets
// CreateFileW open a folder as well as a file. Sharing everything keeps the handle from blocking
// other users of the path.
Handle open_any(const std::filesystem::path& path) {
  return Handle(::CreateFileW(path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Lets everyone change the folder, as a shared or carelessly set up folder would.
bool grant_everyone_write(const std::filesystem::path& folder) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // The string is an access list with one entry: allow (A) full file access (FA) to everyone (WD),
  // inherited by files and subfolders (OICI). The call allocates the descriptor, which has to be
  // released with LocalFree.
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;OICI;FA;;;WD)", SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
    return false;
  }
  BOOL present = FALSE, defaulted = FALSE;
  // Will point into the descriptor rather than to a copy, so the descriptor may be freed only
  // after the list has been applied.
  PACL dacl = nullptr;
  ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
  // SetNamedSecurityInfoW takes a non-const string, hence the local copy. Only the access list is
  // passed on; owner and group stay as they are.
  std::wstring path = folder.wstring();
  const DWORD error = ::SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                              nullptr, dacl, nullptr);
  ::LocalFree(descriptor);
  return error == ERROR_SUCCESS;
}

// Counts direct entries of either kind, files and subfolders, without descending.
std::size_t files_in(const std::filesystem::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

TEST(WindowsFiles, AtomicReplaceCreatesPrivateFoldersAndReplacesWhole) {
  TempFolder temp;
  const auto target = temp.path() / "quorvel" / "nested" / "settings.json";
  // Neither "quorvel" nor "nested" exists yet, so this first call has to create both folders along
  // with the file.
  ASSERT_TRUE(atomic_replace(target, "first").ok());
  ASSERT_TRUE(atomic_replace(target, "second, longer").ok());

  auto read = read_own_file(target);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->value_or(""), "second, longer");
  // Only the file and its lock file: no temporary file is left behind.
  EXPECT_EQ(files_in(target.parent_path()), 2u);
  // Both created folders and the file are checked one by one, since a private file alone would not
  // show that its folders are private too. The temp folder itself was not created by the call and
  // is left out.
  for (const auto& made : {target.parent_path(), target.parent_path().parent_path(), target}) {
    Handle handle = open_any(made);
    ASSERT_TRUE(handle) << made.string();
    EXPECT_EQ(why_not_private(handle.get(), made.string()), std::nullopt) << made.string();
  }
}

TEST(WindowsFiles, LeftoverTemporaryFilesOfDeadWritersAreRemoved) {
  TempFolder temp;
  const auto target = temp.path() / "settings.json";
  // Stands for a write that stopped halfway. The next replace of settings.json must remove it,
  // while settings.keep.txt shares the stem but not the .tmp ending and must survive.
  quorvel::testing::write_file(temp.path() / "settings.ab12cd.tmp", "half");
  quorvel::testing::write_file(temp.path() / "settings.keep.txt", "other");
  ASSERT_TRUE(atomic_replace(target, "{}").ok());
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "settings.ab12cd.tmp"));
  EXPECT_TRUE(std::filesystem::exists(temp.path() / "settings.keep.txt"));
}

TEST(WindowsFiles, FolderOthersCanChangeIsRefusedForReadingAndWriting) {
  TempFolder temp;
  const auto folder = temp.path() / "shared";
  // The file has to be written while the folder is still private, because the same call is refused
  // once everyone has access.
  ASSERT_TRUE(atomic_replace(folder / "settings.json", "{}").ok());
  ASSERT_TRUE(grant_everyone_write(folder));

  auto read = read_own_file(folder / "settings.json");
  ASSERT_FALSE(read.ok());
  EXPECT_NE(read.error().find("can be changed by other users"), std::string::npos) << read.error();
  const Status written = atomic_replace(folder / "settings.json", "{\"x\":1}");
  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.error().find("can be changed by other users"), std::string::npos) << written.error();
  // The old content shows that the refusal came before the target was touched.
  EXPECT_EQ(quorvel::testing::read_file(folder / "settings.json"), "{}");
}

TEST(WindowsFiles, ReadsRegularFilesOnlyAndWithinTheLimit) {
  TempFolder temp;
  // One byte over the limit, the smallest size that must be refused.
  quorvel::testing::write_file(temp.path() / "big.bin", std::string(kMaxFileBytes + 1, 'x'));
  quorvel::testing::write_file(temp.path() / "small.txt", "hello");
  struct Case {
    std::filesystem::path path;
    bool ok;
    // A missing file is a success with no bytes, which keeps it apart from both an empty file and
    // a failed read.
    std::optional<std::string> bytes;
    std::string error;
  };
  // The missing folder is treated like the missing file. The NUL device can be opened by path but
  // is not a regular file, so it must give an error instead of empty content.
  const Case cases[] = {
      {temp.path() / "small.txt", true, "hello", ""},
      {temp.path() / "missing.txt", true, std::nullopt, ""},
      {temp.path() / "no-folder" / "missing.txt", true, std::nullopt, ""},
      {temp.path() / "big.bin", false, std::nullopt, kFileTooLarge},
      {std::filesystem::path(L"\\\\.\\NUL"), false, std::nullopt, kNotARegularFile},
  };
  for (const auto& row : cases) {
    auto read = read_whole_file(row.path);
    // Has to stop the test on a mismatch, since the lines below read either the value or the error
    // depending on this outcome.
    ASSERT_EQ(read.ok(), row.ok) << row.path.string();
    if (row.ok) {
      EXPECT_EQ(*read, row.bytes) << row.path.string();
    } else {
      EXPECT_EQ(read.error(), row.error) << row.path.string();
    }
  }
}

TEST(WindowsFiles, AWriterWaitsForTheLockAndGivesUpNamingTheFile) {
  TempFolder temp;
  const auto target = temp.path() / "settings.json";
  ASSERT_TRUE(atomic_replace(target, "old").ok());
  // Shortens the wait so that the blocked write below gives up after about 100 ms.
  testing::set_write_lock_patience(std::chrono::milliseconds(100));
  {
    // Held until the end of this block. The lock also shuts out a second writer in the same
    // process, so no other program is needed.
    auto held = WriteLock::acquire(target);
    ASSERT_TRUE(held.ok()) << held.error();
    const Status written = atomic_replace(target, "new");
    ASSERT_FALSE(written.ok());
    // The message carries the file name alone, without its folder.
    EXPECT_EQ(written.error(), "another process kept settings.json locked");
  }
  EXPECT_TRUE(atomic_replace(target, "new").ok());
  // Drops the override so that it does not carry over into later tests of this process.
  testing::set_write_lock_patience(std::nullopt);
  EXPECT_EQ(quorvel::testing::read_file(target), "new");
}

TEST(WindowsFiles, MoveAsideNeverReplacesAndDeleteToleratesMissing) {
  TempFolder temp;
  const auto target = temp.path() / "settings.json";
  const auto copy = temp.path() / "settings.unreadable.json";
  ASSERT_TRUE(atomic_replace(target, "broken").ok());
  // Occupies the destination name, so the first move must fail and leave this content alone.
  quorvel::testing::write_file(copy, "earlier copy");
  EXPECT_FALSE(move_aside(target, copy).ok());
  EXPECT_EQ(quorvel::testing::read_file(copy), "earlier copy");
  // Frees the name, after which the same move succeeds.
  ASSERT_TRUE(delete_file(copy).ok());
  ASSERT_TRUE(move_aside(target, copy).ok());
  EXPECT_EQ(quorvel::testing::read_file(copy), "broken");
  EXPECT_FALSE(std::filesystem::exists(target));
  // The move already took the target away, so this deletes a file that does not exist and must
  // still succeed.
  EXPECT_TRUE(delete_file(target).ok());
}

TEST(WindowsFiles, OwnExecutableIsThisTestProgram) {
  auto path = own_executable();
  ASSERT_TRUE(path.ok()) << path.error();
  // Compares the name only, as the folder depends on where the tests were built.
  EXPECT_EQ(path->filename(), "quorvel_windows_tests.exe");
}

}  // namespace
}  // namespace quorvel::platform::windows

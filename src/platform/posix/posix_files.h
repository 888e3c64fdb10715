#pragma once
// File operations shared by the POSIX desktops (the Linux port and the fake desktop, whose
// files are the real file system). Failures carry the system's own text (strerror).

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quorvel::platform::posix {

inline constexpr char kNotARegularFile[] = "not a regular file";
inline constexpr char kFileTooLarge[] = "the file is larger than the 16 MiB limit";

// The whole file; nullopt when it does not exist; a failure for any other problem,
// including kNotARegularFile (a FIFO, a device) and kFileTooLarge (past
// kMaxFileBytes). Never blocks on the file's kind.
Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& path);

// A file of the program's own (settings.json, session.bin): as read_whole_file, and besides
// refused (with a text saying why) when its folder or the file itself belongs to another
// user or can be written by others than its owner. The folder is opened and checked, then
// the file is opened inside it and checked, so what is judged is what is read.
Result<std::optional<std::string>> read_own_file(const std::filesystem::path& path);

// Succeeds when the folder (opened, then checked) belongs to the user and nobody else can
// write it; else fails with a text naming the folder and why.
Status check_private_folder(const std::filesystem::path& folder);

// The mkstemp pattern of atomic_replace's temporary files, beside the target: the stem,
// six random characters and "tmp" (settings.json -> settings.Ab3xQ9.tmp).
std::string temporary_name_pattern(const std::filesystem::path& target);

// The file whose advisory lock serialises writers of `target` (settings.json.lock).
std::filesystem::path write_lock_path_for(const std::filesystem::path& target);

// The exclusive advisory lock (flock) on write_lock_path_for(target), held while the
// object lives. Waits at most five seconds for another holder, then fails with a text
// that names the file.
class WriteLock {
 public:
  static Result<WriteLock> acquire(const std::filesystem::path& target);
  ~WriteLock();
  WriteLock(WriteLock&& other) noexcept;
  WriteLock& operator=(WriteLock&&) = delete;

 private:
  explicit WriteLock(int fd) : fd_(fd) {}
  int fd_;
};

// Creates missing folders (0700), refuses a folder that is not private to the user
// (check_private_folder), takes the write lock, writes the bytes to a fresh
// temporary file (exclusive create, 0600), flushes it to disk, renames it over the target
// and flushes the folder, so that after a crash the target holds either the old or the
// new bytes whole, and concurrent writers never see or break each other's temporary file.
// Temporary files left by writers that died are removed on the way.
Status atomic_replace(const std::filesystem::path& path, std::string_view bytes);

// Renames `path` to `copy` (normally in the same folder, which must be private to the
// user) under the write lock of `path`,
// so no writer of `path` is half-way; never replaces anything already at `copy` (fails
// with "File exists"), and flushes the folder.
Status move_aside(const std::filesystem::path& path, const std::filesystem::path& copy);

// Succeeds when the file is gone afterwards, including when it never existed.
Status delete_file(const std::filesystem::path& path);

// Creates the folder and its missing ancestors, each with mode 0700.
Status create_folders(const std::filesystem::path& folder);

// The running program's own file.
Result<std::filesystem::path> own_executable();

// The system's own text for an errno value, unchanged ("Permission denied").
std::string error_text(int error);

namespace testing {
// Called by atomic_replace after the temporary file is written and flushed and before the
// rename. Only tests set it (to stop a process at that point); null otherwise.
using AfterTemporaryWritten = void (*)(const std::filesystem::path& temporary);
void set_after_temporary_written(AfterTemporaryWritten hook);
// How long WriteLock waits for another holder; nullopt restores the five seconds. Lets
// tests of a held lock finish quickly.
void set_write_lock_patience(std::optional<std::chrono::milliseconds> patience);
}  // namespace testing

}  // namespace quorvel::platform::posix

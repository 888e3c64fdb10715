#pragma once
// File operations of the Windows desktop (and of the fake desktop built for Windows, whose
// files are real files): the same contract as the POSIX ones in platform/posix/posix_files.h,
// on the Win32 calls. Failures carry the system's own text (FormatMessage).

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/windows/handle.h"

namespace quorvel::platform::windows {

inline constexpr char kNotARegularFile[] = "not a regular file";
inline constexpr char kFileTooLarge[] = "the file is larger than the 16 MiB limit";

// The whole file; nullopt when it does not exist; a failure for anything else, including
// kNotARegularFile (a pipe, a device) and kFileTooLarge.
Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& path);

// A file of the program's own (settings.json, session.bin): as read_whole_file, and refused
// with a text saying why when its folder or the file is not the user's alone. The folder is
// opened first and kept open, not shareable for deletion, so it cannot be renamed or
// swapped while the file inside is opened and judged.
Result<std::optional<std::string>> read_own_file(const std::filesystem::path& path);

// Succeeds when the folder (opened, then checked) is the user's alone.
Status check_private_folder(const std::filesystem::path& folder);

// The file whose byte-range lock serialises writers of `target` (settings.json.lock).
std::filesystem::path write_lock_path_for(const std::filesystem::path& target);

// An exclusive LockFileEx lock on write_lock_path_for(target), held while the object lives.
// Waits at most five seconds for another holder, then fails with a text naming the file.
class WriteLock {
 public:
  static Result<WriteLock> acquire(const std::filesystem::path& target);

 private:
  explicit WriteLock(Handle file) : file_(std::move(file)) {}
  Handle file_;  // closing it releases the lock
};

// Creates missing folders private to the user, refuses a folder that is not, takes the
// write lock, writes a fresh temporary file beside the target (created new, private,
// flushed to disk) and moves it over the target with MoveFileExW (replace existing, write
// through), so the target holds either the old or the new bytes whole.
Status atomic_replace(const std::filesystem::path& path, std::string_view bytes);

// Renames `path` to `copy` under the write lock of `path`; never replaces anything already
// at `copy`.
Status move_aside(const std::filesystem::path& path, const std::filesystem::path& copy);

// Succeeds when the file is gone afterwards, including when it never existed.
Status delete_file(const std::filesystem::path& path);

// Creates the folder and its missing ancestors, each new one private to the user.
Status create_folders(const std::filesystem::path& folder);

// The running program's own file.
Result<std::filesystem::path> own_executable();

namespace testing {
// How long WriteLock waits for another holder; nullopt restores the five seconds.
void set_write_lock_patience(std::optional<std::chrono::milliseconds> patience);
}  // namespace testing

}  // namespace quorvel::platform::windows

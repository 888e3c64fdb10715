/*
 * Reads files whole up to a size limit and replaces them through a temporary file, so the target
 * is untouched until its new content is complete. atomic_replace makes and checks the folder,
 * takes the write lock, clears leftovers, writes and flushes the temporary file, then moves it
 * over the target. move_aside takes the same lock, so the two do not overlap on one target.
 * Readers take no lock. A missing file is an empty optional to the readers and a success to
 * delete_file, not an error.
 */
#include "platform/windows/win_files.h"

#include <windows.h>

#include <atomic>
#include <thread>
#include <utility>

#include "platform/api/system.h"
#include "platform/windows/private_access.h"
#include "platform/windows/random_bytes.h"
#include "platform/windows/win_error.h"

namespace quorvel::platform::windows {
namespace {

constexpr std::chrono::milliseconds kWriteLockPatience{5000};
// Atomic, so that it can be changed while another thread is acquiring a lock.
std::atomic<std::chrono::milliseconds::rep> write_lock_patience_ms{kWriteLockPatience.count()};

// The second code appears when a folder on the way is missing, not just the file.
bool is_missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

std::filesystem::path folder_of(const std::filesystem::path& path) {
  return path.parent_path().empty() ? std::filesystem::path(L".") : path.parent_path();
}

// A folder handle that keeps the folder from being renamed or deleted while it is open.
Handle open_folder(const std::filesystem::path& folder) {
  // Leaving out FILE_SHARE_DELETE is what holds the folder in place; FILE_FLAG_BACKUP_SEMANTICS is
  // what lets CreateFileW open a folder at all.
  return Handle(::CreateFileW(folder.c_str(), READ_CONTROL | FILE_LIST_DIRECTORY,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

Handle open_for_reading(const std::filesystem::path& path) {
  // Shares everything, so an open reader does not keep others from opening the file to write or
  // delete it.
  return Handle(::CreateFileW(path.c_str(), GENERIC_READ | READ_CONTROL,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Reads what `file` refers to: regular files of at most kMaxFileBytes only.
Result<std::string> read_open_file(HANDLE file) {
  // Pipes and consoles are turned away before any read, which could wait on them without end.
  if (::GetFileType(file) != FILE_TYPE_DISK) return fail(kNotARegularFile);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) return fail(last_error_text());
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return fail(error_text(ERROR_DIRECTORY));
  // Joins the two 32-bit halves: high 1 and low 0 make 4294967296.
  const unsigned long long size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > kMaxFileBytes) return fail(kFileTooLarge);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr)) return fail(last_error_text());
    if (got == 0) break;
    // The file may grow while it is read.
    if (bytes.size() + got > kMaxFileBytes) return fail(kFileTooLarge);
    bytes.append(buffer, got);
  }
  return bytes;
}

Status write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    // Pieces of at most 1 MiB, which also keeps the count within a DWORD: 2.5 MiB goes out as 1, 1
    // and 0.5.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return fail(last_error_text());
    // Advances by what was really written, so a short write continues from the right byte.
    bytes.remove_prefix(written);
  }
  return Status::success();
}

// settings.json -> settings.k3x9qa.tmp: six random characters from the system generator.
Result<std::filesystem::path> temporary_name(const std::filesystem::path& target) {
  auto random = random_bytes(6);
  if (!random) return fail(random.error());
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  // The unsigned cast keeps the index from going negative for bytes above 127: byte 200 gives 200
  // % 36 = 20, the letter u.
  for (const char byte : *random) suffix += kLetters[static_cast<unsigned char>(byte) % 36];
  return folder_of(target) / (target.stem().wstring() + L"." + std::wstring(suffix.begin(), suffix.end()) + L".tmp");
}

// Temporary files of writers that died before their move. Writers make them only while
// they hold the write lock, so under the lock every one found is a leftover.
void remove_leftover_temporaries(const std::filesystem::path& target) {
  const std::wstring prefix = target.stem().wstring() + L".";
  // The dot is already in the prefix: for settings.json it is 9 + 6 + 4 = 19, the length of
  // settings.k3x9qa.tmp. A file such as settings.old.tmp is too short and stays.
  const std::size_t length = prefix.size() + 6 + 4;
  // Cleaning up is best effort: a listing error ends the loop and a failed delete is ignored.
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder_of(target), error), end; !error && it != end;
       it.increment(error)) {
    const std::wstring name = it->path().filename().wstring();
    if (name.size() == length && name.starts_with(prefix) && name.ends_with(L".tmp")) {
      ::DeleteFileW(it->path().c_str());
    }
  }
}

}  // namespace

Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& path) {
  Handle file = open_for_reading(path);
  if (!file) {
    const DWORD error = ::GetLastError();
    // No value means no file; an existing empty file gives an empty string instead.
    if (is_missing(error)) return std::optional<std::string>();
    return fail(error_text(error));
  }
  auto bytes = read_open_file(file.get());
  if (!bytes) return fail(bytes.error());
  return std::optional<std::string>(std::move(*bytes));
}

Status check_private_folder(const std::filesystem::path& folder) {
  // Adding a dummy name and taking its folder gives the folder back, and turns an empty path into
  // ".".
  Handle handle = open_folder(folder_of(folder / L"x"));
  if (!handle) return fail(last_error_text());
  if (auto why = why_not_private(handle.get(), "the folder " + folder.string())) return fail(*why);
  return Status::success();
}

Result<std::optional<std::string>> read_own_file(const std::filesystem::path& path) {
  // Stays open until the function returns, so the folder cannot be swapped between the check and
  // the read. The checks below look at open handles, not paths, so what is checked is what is
  // read.
  Handle folder = open_folder(folder_of(path));
  if (!folder) {
    const DWORD error = ::GetLastError();
    if (is_missing(error)) return std::optional<std::string>();
    return fail(error_text(error));
  }
  Handle file = open_for_reading(path);
  if (!file && is_missing(::GetLastError())) return std::optional<std::string>();
  // Saved now, because the access check may overwrite the last error.
  const DWORD open_error = ::GetLastError();
  if (auto why = why_not_private(folder.get(), "the folder " + path.parent_path().string())) return fail(*why);
  if (!file) return fail(error_text(open_error));
  // Anything that is not a disk file skips this check and is refused by read_open_file.
  if (::GetFileType(file.get()) == FILE_TYPE_DISK) {
    if (auto why = why_not_private(file.get(), path.filename().string())) return fail(*why);
  }
  auto bytes = read_open_file(file.get());
  if (!bytes) return fail(bytes.error());
  return std::optional<std::string>(std::move(*bytes));
}

// Appends to the full name: settings.json gives settings.json.lock. A separate file is needed
// because the target itself is replaced by a move, and a lock on the old file would not cover the
// new one.
std::filesystem::path write_lock_path_for(const std::filesystem::path& target) {
  std::filesystem::path lock = target;
  lock += L".lock";
  return lock;
}

Result<WriteLock> WriteLock::acquire(const std::filesystem::path& target) {
  auto security = PrivateSecurity::for_current_user();
  if (!security) return fail(security.error());
  // Made on first use and reused after that; the security attributes count only when it is
  // created.
  Handle file(::CreateFileW(write_lock_path_for(target).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, security->attributes(),
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return fail(last_error_text());
  // Bounded: a process that keeps the lock must not freeze the caller (the UI thread).
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(write_lock_patience_ms.load());
  for (;;) {
    OVERLAPPED whole{};
    // Fails at once instead of waiting, so the loop can watch the deadline. The range reaches far
    // beyond the end of the file, which Windows allows. The lock belongs to the handle, so a
    // second acquire for the same target waits even within this process.
    if (::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                     &whole)) {
      return WriteLock(std::move(file));
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) return fail(error_text(error));
    // Checked after a failed attempt, so there is at least one try even with zero patience.
    if (std::chrono::steady_clock::now() >= give_up) {
      return fail("another process kept " + target.filename().string() + " locked");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

Status create_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return Status::success();
  auto security = PrivateSecurity::for_current_user();
  if (!security) return fail(security.error());
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    // The root and drive parts ("C:", "\") exist already.
    if (!partial.has_relative_path()) continue;
    if (::CreateDirectoryW(partial.c_str(), security->attributes())) continue;
    const DWORD error = ::GetLastError();
    // An existing folder higher up may answer access denied instead of already exists; the
    // attribute check below decides.
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) return fail(error_text(error));
  }
  // ERROR_ALREADY_EXISTS is also returned for a plain file of that name, so the last part must
  // prove to be a folder.
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return fail(last_error_text());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return fail(error_text(ERROR_DIRECTORY));
  return Status::success();
}

Status atomic_replace(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path folder = folder_of(path);
  if (Status made = create_folders(path.parent_path()); !made) return made;
  // Files of ours never go where another user could swap or plant them.
  if (Status mine = check_private_folder(folder); !mine) return mine;

  auto lock = WriteLock::acquire(path);
  if (!lock) return fail(lock.error());
  // Must follow the lock, or it could delete a temporary file another writer is still filling.
  remove_leftover_temporaries(path);

  auto security = PrivateSecurity::for_current_user();
  if (!security) return fail(security.error());
  auto temporary = temporary_name(path);
  if (!temporary) return fail(temporary.error());
  // CREATE_NEW: never an existing file or a planted link.
  Handle file(::CreateFileW(temporary->c_str(), GENERIC_WRITE, 0, security->attributes(), CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return fail(last_error_text());
  Status written = write_all(file.get(), bytes);
  // Flushed before the move, so the target's name does not come to point at data that is not yet
  // on disk.
  if (written && !::FlushFileBuffers(file.get())) written = fail(last_error_text());
  // The handle shares nothing, so the move would fail while it is open.
  file.reset();
  if (!written) {
    // A half-written temporary file is of no use to anyone (the target is untouched).
    ::DeleteFileW(temporary->c_str());
    return written;
  }
  if (!::MoveFileExW(temporary->c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // Saved before DeleteFileW can overwrite it.
    const DWORD error = ::GetLastError();
    ::DeleteFileW(temporary->c_str());
    return fail(error_text(error));
  }
  return Status::success();
}

Status move_aside(const std::filesystem::path& path, const std::filesystem::path& copy) {
  if (Status mine = check_private_folder(folder_of(path)); !mine) return mine;
  // Keeps a concurrent atomic_replace on the same path out during the move. Unlike delete_file, a
  // missing source is an error here.
  auto lock = WriteLock::acquire(path);
  if (!lock) return fail(lock.error());
  // Without MOVEFILE_REPLACE_EXISTING: an existing copy is never replaced.
  if (!::MoveFileExW(path.c_str(), copy.c_str(), MOVEFILE_WRITE_THROUGH)) return fail(last_error_text());
  return Status::success();
}

Status delete_file(const std::filesystem::path& path) {
  if (::DeleteFileW(path.c_str()) || is_missing(::GetLastError())) return Status::success();
  return fail(last_error_text());
}

Result<std::filesystem::path> own_executable() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return fail(last_error_text());
    // A cut-off path returns the full buffer size, so only a smaller length is complete; otherwise
    // the buffer doubles from 260 to 520, 1040 and so on.
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

namespace testing {
void set_write_lock_patience(std::optional<std::chrono::milliseconds> patience) {
  // Nullopt restores the 5000 ms default. An acquire already waiting keeps the deadline it worked
  // out at its start.
  write_lock_patience_ms.store(patience.value_or(kWriteLockPatience).count());
}
}  // namespace testing

}  // namespace quorvel::platform::windows

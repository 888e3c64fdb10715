#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/api/system.h"

namespace quorvel::platform::posix {
namespace {

std::atomic<testing::AfterTemporaryWritten> after_temporary_written{nullptr};

constexpr std::chrono::milliseconds kWriteLockPatience{5000};
std::atomic<std::chrono::milliseconds::rep> write_lock_patience_ms{kWriteLockPatience.count()};

// Closes the descriptor on every path out of a function.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and reports the error close() gave (a delayed write error shows up here).
  int close_now() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int fsync_retrying(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Makes a finished rename durable. Some file systems cannot sync a folder (EINVAL); the
// rename itself has happened then, so that is not reported as a failed write.
void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  Descriptor guard(fd);
  fsync_retrying(fd);
}

}  // namespace

std::string error_text(int error) { return std::strerror(error); }

namespace {

// Why a folder or file is not the user's alone, judged from what was opened; nullopt when
// it is: owned by the user and writable by nobody else.
std::optional<std::string> why_not_private(const struct stat& info, const std::string& what) {
  if (info.st_uid != ::geteuid()) return what + " belongs to another user";
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return what + " can be changed by other users";
  return std::nullopt;
}

int open_folder(const std::filesystem::path& folder) {
  int fd;
  do {
    fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Reads what `fd` refers to; `fd` is the caller's to close.
Result<std::string> read_open_file(int fd, const struct stat& info);

}  // namespace

Status check_private_folder(const std::filesystem::path& folder) {
  const int fd = open_folder(folder);
  if (fd < 0) return fail(error_text(errno));
  Descriptor guard(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(error_text(errno));
  if (auto why = why_not_private(info, "the folder " + folder.string())) return fail(*why);
  return Status::success();
}

Result<std::optional<std::string>> read_own_file(const std::filesystem::path& path) {
  // The folder is opened once and judged, and the file is opened inside that very folder
  // and judged in turn, so nothing can be swapped between the check and the read.
  const int folder_fd = open_folder(path.parent_path());
  if (folder_fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return fail(error_text(errno));
  }
  Descriptor folder(folder_fd);
  struct stat folder_info {};
  if (::fstat(folder_fd, &folder_info) != 0) return fail(error_text(errno));
  int fd;
  do {
    fd = ::openat(folder_fd, path.filename().c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == ENOENT) return std::optional<std::string>();
  if (auto why = why_not_private(folder_info, "the folder " + path.parent_path().string())) return fail(*why);
  if (fd < 0) return fail(error_text(errno));
  Descriptor guard(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(error_text(errno));
  if (S_ISREG(info.st_mode)) {
    if (auto why = why_not_private(info, path.filename().string())) return fail(*why);
  }
  auto bytes = read_open_file(fd, info);
  if (!bytes) return fail(bytes.error());
  return std::optional<std::string>(std::move(*bytes));
}

Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& path) {
  // Non-blocking, so that opening a FIFO does not wait for a writer; only regular files
  // are read anyway.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return fail(error_text(errno));
  }
  Descriptor guard(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(error_text(errno));
  auto bytes = read_open_file(fd, info);
  if (!bytes) return fail(bytes.error());
  return std::optional<std::string>(std::move(*bytes));
}

namespace {

Result<std::string> read_open_file(int fd, const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return fail(error_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return fail(kNotARegularFile);
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxFileBytes) return fail(kFileTooLarge);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(error_text(errno));
    }
    if (got == 0) break;
    // The file may grow while it is read.
    if (bytes.size() + static_cast<std::size_t>(got) > kMaxFileBytes) return fail(kFileTooLarge);
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

}  // namespace

std::string temporary_name_pattern(const std::filesystem::path& target) {
  return target.stem().string() + ".XXXXXX.tmp";
}

std::filesystem::path write_lock_path_for(const std::filesystem::path& target) {
  std::filesystem::path lock = target;
  lock += ".lock";
  return lock;
}

Status create_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return Status::success();
  // One level at a time, each new one private to the user (whatever the umask): other
  // local users must not be able to swap the files inside.
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) continue;
    return fail(error_text(errno));
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return fail(error_text(errno));
  if (!S_ISDIR(info.st_mode)) return fail(error_text(ENOTDIR));
  return Status::success();
}

Result<WriteLock> WriteLock::acquire(const std::filesystem::path& target) {
  const std::filesystem::path path = write_lock_path_for(target);
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail(error_text(errno));
  WriteLock lock(fd);
  // Bounded: a process that keeps the lock must not freeze the caller (the UI thread).
  // Polled often, so that a waiter is not starved by writers that keep taking turns.
  constexpr auto kPoll = std::chrono::milliseconds(1);
  const auto give_up = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(write_lock_patience_ms.load());
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
    if (errno != EWOULDBLOCK && errno != EINTR) return fail(error_text(errno));
    if (std::chrono::steady_clock::now() >= give_up) {
      return fail("another process kept " + target.filename().string() + " locked");
    }
    std::this_thread::sleep_for(kPoll);
  }
}

WriteLock::~WriteLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

WriteLock::WriteLock(WriteLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

namespace {

// Temporary files of writers that died before their rename. Writers make temporary files
// only while they hold the write lock, so under the lock every one found is a leftover.
void remove_leftover_temporaries(const std::filesystem::path& target) {
  const std::string prefix = target.stem().string() + ".";
  const std::size_t length = prefix.size() + 6 + 4;  // XXXXXX and .tmp
  std::error_code error;
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() == length && name.starts_with(prefix) && name.ends_with(".tmp")) {
      ::unlink(it->path().c_str());
    }
  }
}

}  // namespace

Status atomic_replace(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path folder = path.parent_path();
  if (Status made = create_folders(folder); !made) return made;
  // Files of ours never go where another user could swap or plant them.
  if (Status mine = check_private_folder(folder); !mine) return mine;

  // Concurrent writers (other processes sharing the folder) take turns.
  auto lock = WriteLock::acquire(path);
  if (!lock) return fail(lock.error());
  remove_leftover_temporaries(path);

  // A fresh name each time, created exclusively (O_EXCL: never an existing file or a planted
  // symbolic link) and private (0600).
  std::string temporary = (folder / temporary_name_pattern(path)).string();
  int fd;
  do {
    fd = ::mkostemps(temporary.data(), 4, O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail(error_text(errno));
  Descriptor file(fd);
  int error = write_all(file.get(), bytes);
  if (error == 0) error = fsync_retrying(file.get());
  if (error == 0) error = file.close_now();
  if (error != 0) {
    // A half-written temporary file is of no use to anyone (the target is untouched).
    ::unlink(temporary.c_str());
    return fail(error_text(error));
  }

  if (auto hook = after_temporary_written.load()) hook(temporary);

  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    error = errno;
    ::unlink(temporary.c_str());
    return fail(error_text(error));
  }
  sync_folder(folder);
  return Status::success();
}

namespace {

// rename() without replacing: renameat2 where the file system has it, else link + unlink
// (a link never replaces either).
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  if (::unlink(from.c_str()) != 0) {
    const int error = errno;
    ::unlink(to.c_str());
    return error;
  }
  return 0;
}

}  // namespace

Status move_aside(const std::filesystem::path& path, const std::filesystem::path& copy) {
  if (Status mine = check_private_folder(path.parent_path()); !mine) return mine;
  auto lock = WriteLock::acquire(path);
  if (!lock) return fail(lock.error());
  if (const int error = rename_no_replace(path, copy); error != 0) return fail(error_text(error));
  sync_folder(copy.parent_path());
  return Status::success();
}

Status delete_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return Status::success();
  return fail(error_text(errno));
}

Result<std::filesystem::path> own_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail(error.message());
  return path;
}

namespace testing {
void set_after_temporary_written(AfterTemporaryWritten hook) { after_temporary_written.store(hook); }
void set_write_lock_patience(std::optional<std::chrono::milliseconds> patience) {
  write_lock_patience_ms.store(patience.value_or(kWriteLockPatience).count());
}
}  // namespace testing

}  // namespace quorvel::platform::posix

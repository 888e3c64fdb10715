#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace quorvel::platform::posix {
namespace {

std::atomic<testing::AfterTemporaryWritten> after_temporary_written{nullptr};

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

Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return fail(error_text(errno));
  }
  Descriptor guard(fd);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(error_text(errno));
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return std::optional<std::string>(std::move(bytes));
}

std::filesystem::path temporary_path_for(const std::filesystem::path& target) {
  std::filesystem::path temporary = target;
  temporary.replace_extension("tmp");
  return temporary;
}

Status create_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return Status::success();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return fail(error.message());
  return Status::success();
}

Status atomic_replace(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path folder = path.parent_path();
  if (Status made = create_folders(folder); !made) return made;

  const std::filesystem::path temporary = temporary_path_for(path);
  int fd;
  do {
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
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
}  // namespace testing

}  // namespace quorvel::platform::posix

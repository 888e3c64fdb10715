#include "platform/linux/vault_key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <sodium.h>

#include "platform/posix/posix_files.h"

namespace quorvel::platform::linux_desktop {
namespace {

constexpr char kDamagedKey[] = "the vault key file is damaged";
constexpr char kUntrustedKey[] = "the vault key file is not private to this user";

// Writes the key to a fresh private file beside `path` (mkstemp: O_EXCL, mode 0600) and
// returns that file's path, so the key only ever appears under its real name complete.
Result<std::string> write_private_key_file(const std::filesystem::path& path,
                                           const posix::VaultKey& key) {
  std::string temporary = path.string() + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return fail(posix::error_text(errno));
  const ssize_t written = ::write(fd, key.data(), key.size());
  const int write_error = written < 0 ? errno : 0;
  const bool synced = written == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
  const int sync_error = errno;
  ::close(fd);
  if (!synced) {
    ::unlink(temporary.c_str());
    return fail(posix::error_text(write_error != 0 ? write_error : sync_error != 0 ? sync_error : EIO));
  }
  return temporary;
}

}  // namespace

Result<std::optional<posix::VaultKey>> load_vault_key(const std::filesystem::path& path) {
  // Not through a link, and never waiting on a FIFO.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<posix::VaultKey>();
    if (errno == ELOOP) return fail(kUntrustedKey);
    return fail(posix::error_text(errno));
  }
  struct stat info {};
  const bool stated = ::fstat(fd, &info) == 0;
  const int stat_error = errno;
  // A key another user made or can read may be known to them: whatever it sealed, they
  // could open, and whatever they sealed with it would pass for ours.
  const bool trusted = stated && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                       (info.st_mode & 077) == 0;
  if (!stated || !trusted || info.st_size != static_cast<off_t>(posix::kVaultKeyBytes)) {
    ::close(fd);
    if (!stated) return fail(posix::error_text(stat_error));
    return fail(trusted ? kDamagedKey : kUntrustedKey);
  }
  posix::VaultKey key;
  std::size_t got = 0;
  while (got < key.size()) {
    const ssize_t n = ::read(fd, key.data() + got, key.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  const int read_error = errno;
  ::close(fd);
  if (got != key.size()) {
    sodium_memzero(key.data(), key.size());
    return fail(got == 0 && read_error != 0 ? posix::error_text(read_error) : kDamagedKey);
  }
  return std::optional<posix::VaultKey>(key);
}

Result<posix::VaultKey> load_or_create_vault_key(const std::filesystem::path& path) {
  auto existing = load_vault_key(path);
  if (existing && existing->has_value()) return **existing;
  // A damaged key cannot have sealed anything; an untrusted one must not seal anything.
  const bool damaged =
      !existing && (existing.error() == kDamagedKey || existing.error() == kUntrustedKey);
  if (!existing && !damaged) return fail(existing.error());

  if (Status made = posix::create_folders(path.parent_path()); !made) return fail(made.error());
  if (Status mine = posix::check_private_folder(path.parent_path()); !mine) return fail(mine.error());
  if (Status started = posix::start_sodium(); !started) return fail(started.error());
  const posix::VaultKey key = posix::random_vault_key();
  auto temporary = write_private_key_file(path, key);
  if (!temporary) return fail(temporary.error());

  if (damaged) {
    const int renamed = ::rename(temporary->c_str(), path.c_str());
    const int error = errno;
    if (renamed != 0) {
      ::unlink(temporary->c_str());
      return fail(posix::error_text(error));
    }
    return key;
  }
  // link() refuses an existing name: when another process made the key first, use theirs.
  const int linked = ::link(temporary->c_str(), path.c_str());
  const int error = errno;
  ::unlink(temporary->c_str());
  if (linked == 0) return key;
  if (error != EEXIST) return fail(posix::error_text(error));
  auto theirs = load_vault_key(path);
  if (!theirs) return fail(theirs.error());
  if (!theirs->has_value()) return fail(posix::error_text(ENOENT));
  return **theirs;
}

}  // namespace quorvel::platform::linux_desktop

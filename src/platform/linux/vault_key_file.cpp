#include "platform/linux/vault_key_file.h"

#include <fcntl.h>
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
  auto bytes = posix::read_whole_file(path);
  if (!bytes) return fail(bytes.error());
  if (!bytes->has_value()) return std::optional<posix::VaultKey>();
  std::string& text = **bytes;
  if (text.size() != posix::kVaultKeyBytes) {
    sodium_memzero(text.data(), text.size());
    return fail(kDamagedKey);
  }
  posix::VaultKey key;
  std::memcpy(key.data(), text.data(), key.size());
  sodium_memzero(text.data(), text.size());
  return std::optional<posix::VaultKey>(key);
}

Result<posix::VaultKey> load_or_create_vault_key(const std::filesystem::path& path) {
  auto existing = load_vault_key(path);
  if (existing && existing->has_value()) return **existing;
  const bool damaged = !existing && existing.error() == kDamagedKey;
  if (!existing && !damaged) return fail(existing.error());

  if (Status made = posix::create_folders(path.parent_path()); !made) return fail(made.error());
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

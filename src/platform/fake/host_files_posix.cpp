/*
 * Forwards file work to the POSIX helpers and seals vault data under a key derived from the fake's
 * identity string. Paths, bytes and results pass through unchanged, and nothing is kept between
 * calls.
 */
#include "platform/fake/host_files.h"

#include "platform/posix/posix_files.h"
#include "platform/posix/vault_blob.h"

namespace quorvel::platform::fake::host_files {

Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& path) {
  return posix::read_whole_file(path);
}

Result<std::optional<std::string>> read_own_file(const std::filesystem::path& path) {
  return posix::read_own_file(path);
}

Status atomic_replace(const std::filesystem::path& path, std::string_view bytes) {
  return posix::atomic_replace(path, bytes);
}

Status move_aside(const std::filesystem::path& path, const std::filesystem::path& copy) {
  return posix::move_aside(path, copy);
}

Status delete_file(const std::filesystem::path& path) { return posix::delete_file(path); }

Result<std::filesystem::path> own_executable() { return posix::own_executable(); }

Result<std::string> seal(const std::string& identity, std::string_view plaintext, std::string_view entropy) {
  // The identity selects the key, while the entropy is handed over separately. open has to derive
  // the key in the same way, or blobs sealed here would no longer open.
  return posix::seal_vault_blob(posix::derived_vault_key(identity), plaintext, entropy);
}

std::optional<std::string> open(const std::string& identity, std::string_view blob, std::string_view entropy) {
  return posix::open_vault_blob(posix::derived_vault_key(identity), blob, entropy);
}

}  // namespace quorvel::platform::fake::host_files

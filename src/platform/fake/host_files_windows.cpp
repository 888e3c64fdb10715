#include "platform/fake/host_files.h"

#include "platform/windows/dpapi_vault.h"
#include "platform/windows/win_files.h"

namespace quorvel::platform::fake::host_files {
namespace {

// DPAPI seals for the machine's user; the fake's own identity goes into the entropy, so
// a blob opens only for the identity (and entropy) that sealed it.
std::string entropy_for(const std::string& identity, std::string_view entropy) {
  std::string combined = identity;
  combined += '\0';
  combined += entropy;
  return combined;
}

}  // namespace

Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& path) {
  return windows::read_whole_file(path);
}

Result<std::optional<std::string>> read_own_file(const std::filesystem::path& path) {
  return windows::read_own_file(path);
}

Status atomic_replace(const std::filesystem::path& path, std::string_view bytes) {
  return windows::atomic_replace(path, bytes);
}

Status move_aside(const std::filesystem::path& path, const std::filesystem::path& copy) {
  return windows::move_aside(path, copy);
}

Status delete_file(const std::filesystem::path& path) { return windows::delete_file(path); }

Result<std::filesystem::path> own_executable() { return windows::own_executable(); }

Result<std::string> seal(const std::string& identity, std::string_view plaintext, std::string_view entropy) {
  return windows::dpapi_protect(plaintext, entropy_for(identity, entropy));
}

std::optional<std::string> open(const std::string& identity, std::string_view blob, std::string_view entropy) {
  return windows::dpapi_unprotect(blob, entropy_for(identity, entropy));
}

}  // namespace quorvel::platform::fake::host_files

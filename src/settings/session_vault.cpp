/*
 * Keeps one session text on disk as an encrypted blob; failures while reading collapse to "no
 * session", whereas failures while writing or deleting reach the caller.
 */
#include "settings/session_vault.h"

#include "common/trace.h"
#include "common/utf8.h"

namespace quorvel::settings {

SessionVault::SessionVault(platform::System& system, std::filesystem::path file)
    : system_(system), file_(std::move(file)) {}

std::filesystem::path SessionVault::default_path(platform::System& system) {
  return system.vault_base_folder() / "quorvel" / "session.bin";
}

std::optional<std::string> SessionVault::get() {
  const auto read = system_.read_own_file(file_);
  if (!read) {
    trace("session vault: " + file_.filename().string() + " not used: " + read.error());
    return std::nullopt;
  }
  const std::optional<std::string>& blob = *read;
  // A read can succeed and still yield no blob; that is no session either, and it is not traced.
  if (!blob) return std::nullopt;
  auto text = system_.vault_unprotect(*blob, kSessionEntropy);
  if (!text || !utf8::is_valid(*text)) return std::nullopt;
  return text;
}

Status SessionVault::set(std::string_view value) {
  auto blob = system_.vault_protect(value, kSessionEntropy);
  // Encryption comes first, so its failure returns before the file is touched.
  if (!blob) return fail(blob.error());
  return system_.atomic_replace(file_, *blob);
}

Status SessionVault::remove() { return system_.delete_file(file_); }

}  // namespace quorvel::settings

#pragma once
// The sign-in session, kept encrypted for the current user in session.bin. The file holds
// exactly the system vault's blob; a file that cannot be decrypted counts as no session.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/api/system.h"

namespace quorvel::settings {

// Passed to the vault in both directions; the same for every installation. It ties the
// blobs to this program and is not a secret (the user's vault key is).
inline constexpr std::string_view kSessionEntropy = "quorvel session vault 2026";
static_assert(kSessionEntropy.size() == 26);

class SessionVault {
 public:
  SessionVault(platform::System& system, std::filesystem::path file);

  // <vault base folder>/quorvel/session.bin.
  static std::filesystem::path default_path(platform::System& system);

  // session_get: the session text, or nullopt for a missing, unreadable or undecryptable
  // file or one that does not decrypt to UTF-8. Never fails and never deletes the file.
  std::optional<std::string> get();
  // session_set: encrypts and atomically replaces the file; the old file stays on failure.
  Status set(std::string_view value);
  // session_delete: succeeds when the file is gone, including when it never existed.
  Status remove();

  const std::filesystem::path& path() const { return file_; }

 private:
  platform::System& system_;
  const std::filesystem::path file_;
};

}  // namespace quorvel::settings

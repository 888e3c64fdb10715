#pragma once
// Vault keys kept in the user's keyring through the Secret Service (libsecret): the key
// then never sits beside the sealed blob on disk. Each key is one item, named by the vault
// folder it serves, so separate data folders (profiles, tests) never share a key.

#include <filesystem>
#include <optional>

#include "common/result.h"
#include "platform/posix/vault_blob.h"

namespace quorvel::platform::linux_desktop {

// Where vault keys are kept; tests put a stand-in here.
class VaultKeyring {
 public:
  virtual ~VaultKeyring() = default;
  // The key kept for `vault_folder`; nullopt when the keyring holds none; a failure when
  // no Secret Service answers (none running, no session bus) or it refuses.
  virtual Result<std::optional<posix::VaultKey>> lookup(const std::filesystem::path& vault_folder) = 0;
  // Keeps `key` for `vault_folder` in the default keyring, replacing any earlier one.
  virtual Status store(const std::filesystem::path& vault_folder, const posix::VaultKey& key) = 0;
};

// The user's keyring through libsecret. Its calls block while the keyring waits on its
// unlock prompt, as long as the user takes (or for ever, when the daemon fails): they are
// made on the keyring thread only (keyring_thread.h), never withdrawn early.
class SecretServiceKeys final : public VaultKeyring {
 public:
  Result<std::optional<posix::VaultKey>> lookup(const std::filesystem::path& vault_folder) override;
  Status store(const std::filesystem::path& vault_folder, const posix::VaultKey& key) override;
};

}  // namespace quorvel::platform::linux_desktop

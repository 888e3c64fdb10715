#pragma once
// Vault keys kept in the user's keyring through the Secret Service (libsecret): the key
// then never sits beside the sealed blob on disk. Each key is one item, named by the vault
// folder it serves, so separate data folders (profiles, tests) never share a key.

#include <filesystem>
#include <optional>

#include "common/result.h"
#include "platform/posix/vault_blob.h"

namespace quorvel::platform::linux_desktop {

class SecretServiceKeys {
 public:
  // The key kept for `vault_folder`; nullopt when the keyring holds none; a failure when
  // no Secret Service answers (none running, no session bus, a locked keyring that cannot
  // be opened) within a few seconds.
  Result<std::optional<posix::VaultKey>> lookup(const std::filesystem::path& vault_folder);
  // Keeps `key` for `vault_folder` in the default keyring, replacing any earlier one.
  Status store(const std::filesystem::path& vault_folder, const posix::VaultKey& key);
};

}  // namespace quorvel::platform::linux_desktop

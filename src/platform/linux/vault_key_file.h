#pragma once
// The per-user vault key of the Linux port: 32 random bytes in a file only the user can
// read (0600). The key never leaves this file and is never logged.

#include <filesystem>
#include <optional>

#include "common/result.h"
#include "platform/posix/vault_blob.h"

namespace quorvel::platform::linux_desktop {

// The key; nullopt when the file does not exist; a failure when it cannot be read, does
// not hold exactly 32 bytes, or is not private to this user (a link, another owner, or
// readable or writable by group or others).
Result<std::optional<posix::VaultKey>> load_vault_key(const std::filesystem::path& path);

// The existing key, or a new one written to the file. A file of the wrong size cannot have
// sealed anything, and one that is not private must not seal anything: both are replaced.
Result<posix::VaultKey> load_or_create_vault_key(const std::filesystem::path& path);

}  // namespace quorvel::platform::linux_desktop

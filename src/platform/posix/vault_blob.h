#pragma once
// The vault's sealed form, shared by the Linux port and the fake desktop: authenticated
// encryption (XChaCha20-Poly1305, libsodium) under a 32-byte per-user key, with the
// caller's entropy as associated data, so a blob opens only with the same key and entropy.
//
// Blob layout (all that the file holds):
//   offset 0   1 byte    format version, 0x01
//   offset 1   24 bytes  random nonce
//   offset 25  n + 16    ciphertext of the n plaintext bytes followed by the Poly1305 tag
// The version byte is authenticated too (it is part of the associated data).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quorvel::platform::posix {

inline constexpr std::size_t kVaultKeyBytes = 32;
using VaultKey = std::array<std::uint8_t, kVaultKeyBytes>;

// Fails only when libsodium cannot start.
Status start_sodium();

// A fresh random key.
VaultKey random_vault_key();

// A key derived from a name (the fake desktop's user identity): a keyed BLAKE2b hash.
VaultKey derived_vault_key(std::string_view name);

Result<std::string> seal_vault_blob(const VaultKey& key, std::string_view plaintext,
                                    std::string_view entropy);

// Nullopt for anything that does not authenticate: another key, other entropy, a changed
// byte, a blob of another format or length.
std::optional<std::string> open_vault_blob(const VaultKey& key, std::string_view blob,
                                           std::string_view entropy);

}  // namespace quorvel::platform::posix

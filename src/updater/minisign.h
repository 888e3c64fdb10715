#pragma once
// Minisign (Ed25519) signatures: public keys, signature files, and their verification
// with libsodium. Both signature algorithms are accepted: "Ed" signs the bytes themselves,
// "ED" signs their BLAKE2b-512 hash. The trusted comment is covered by a second, global
// signature, so it can be believed once verification succeeds.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quorvel::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;  // "ED"
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

struct Verified {
  std::string trusted_comment;
  std::string key_id;  // as minisign shows it: 16 upper-case hex digits
};

// The text of a minisign public key file (an untrusted comment line, then the key line),
// or the key line alone.
Result<PublicKey> parse_public_key(std::string_view text);

// The form the build carries: the base64 of a whole public key file.
Result<PublicKey> parse_encoded_public_key(std::string_view base64_text);

// The text of a minisign signature file (four lines).
Result<Signature> parse_signature(std::string_view text);

// The form update manifests carry: the base64 of a whole signature file.
Result<Signature> parse_encoded_signature(std::string_view base64_text);

Result<Verified> verify(const PublicKey& key, const Signature& signature, std::string_view message);

// Streams the file for "ED" signatures; "Ed" needs the whole file in memory.
Result<Verified> verify_file(const PublicKey& key, const Signature& signature, const std::filesystem::path& file);

std::string key_id_text(const KeyId& id);

// The value of a "name:value" field of a trusted comment (fields are separated by tabs,
// "signer:Quorvel Releases<TAB>version:1.2.0"); nullopt when there is none.
std::optional<std::string> trusted_comment_field(std::string_view trusted_comment, std::string_view name);

inline constexpr const char* kKeyIdMismatchMessage = "The signature was made with another key";
inline constexpr const char* kBadSignatureMessage = "The signature does not match";
inline constexpr const char* kBadTrustedCommentMessage = "The signature's trusted comment does not match";
inline constexpr const char* kUnversionedSignatureMessage = "The release's signature names no version";

}  // namespace quorvel::updater

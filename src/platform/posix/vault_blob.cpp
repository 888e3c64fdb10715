/*
 * Seals and opens a small byte string with XChaCha20-Poly1305. Sealing builds the blob in one
 * buffer, header first, and has libsodium write ciphertext and tag behind it; opening checks
 * length and version before it decrypts. Both build the same associated data from the caller's
 * entropy, so the two sides must change together. Keys come either from the random generator or
 * from hashing a name, and no state is kept between calls.
 */
#include "platform/posix/vault_blob.h"

#include <sodium.h>

namespace quorvel::platform::posix {
namespace {

constexpr std::uint8_t kBlobVersion = 0x01;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kHeaderBytes = 1 + kNonceBytes;

// Ties the key size promised to callers to the one libsodium expects, since the calls below pass
// only a pointer and would not notice a shorter array.
static_assert(kVaultKeyBytes == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

std::string associated_data(std::string_view entropy) {
  std::string data(1, static_cast<char>(kBlobVersion));
  data.append(entropy);
  return data;
}

const unsigned char* bytes_of(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

Status start_sodium() {
  // sodium_init gives 0 the first time and 1 when already started, so repeated calls succeed; only
  // a negative result is a failure.
  if (sodium_init() < 0) return fail("the encryption library could not start");
  return Status::success();
}

// The caller runs start_sodium first; unlike sealing and opening, this does not do it.
VaultKey random_vault_key() {
  VaultKey key;
  crypto_aead_xchacha20poly1305_ietf_keygen(key.data());
  return key;
}

VaultKey derived_vault_key(std::string_view name) {
  static constexpr char kPurpose[] = "quorvel vault key for a named user";
  VaultKey key;
  // The purpose text is the hash's key, without its closing NUL, so the same name always gives the
  // same vault key.
  crypto_generichash(key.data(), key.size(), bytes_of(name), name.size(),
                     reinterpret_cast<const unsigned char*>(kPurpose), sizeof kPurpose - 1);
  return key;
}

Result<std::string> seal_vault_blob(const VaultKey& key, std::string_view plaintext,
                                    std::string_view entropy) {
  if (Status started = start_sodium(); !started) return fail(started.error());
  const std::string aad = associated_data(entropy);
  // Sized for the whole result: 10 plaintext bytes need 25 + 10 + 16 = 51.
  std::string blob(kHeaderBytes + plaintext.size() + kTagBytes, '\0');
  auto* out = reinterpret_cast<unsigned char*>(blob.data());
  out[0] = kBlobVersion;
  // A nonce must not repeat under one key; 24 random bytes make that negligible, and sealing the
  // same text twice gives different blobs.
  randombytes_buf(out + 1, kNonceBytes);
  unsigned long long sealed_length = 0;
  if (crypto_aead_xchacha20poly1305_ietf_encrypt(out + kHeaderBytes, &sealed_length,
                                                 bytes_of(plaintext), plaintext.size(),
                                                 bytes_of(aad), aad.size(), nullptr, out + 1,
                                                 key.data()) != 0) {
    return fail("the session could not be encrypted");
  }
  blob.resize(kHeaderBytes + sealed_length);
  return blob;
}

std::optional<std::string> open_vault_blob(const VaultKey& key, std::string_view blob,
                                           std::string_view entropy) {
  if (!start_sodium()) return std::nullopt;
  // Keeps the subtraction below from wrapping: 41 bytes is the shortest blob and holds an empty
  // plaintext.
  if (blob.size() < kHeaderBytes + kTagBytes) return std::nullopt;
  if (static_cast<std::uint8_t>(blob[0]) != kBlobVersion) return std::nullopt;
  const std::string aad = associated_data(entropy);
  const auto* in = bytes_of(blob);
  std::string plaintext(blob.size() - kHeaderBytes - kTagBytes, '\0');
  unsigned long long opened_length = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          reinterpret_cast<unsigned char*>(plaintext.data()), &opened_length, nullptr,
          in + kHeaderBytes, blob.size() - kHeaderBytes, bytes_of(aad), aad.size(), in + 1,
          key.data()) != 0) {
    return std::nullopt;
  }
  plaintext.resize(opened_length);
  return plaintext;
}

}  // namespace quorvel::platform::posix

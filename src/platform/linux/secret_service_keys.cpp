/*
 * Keeps a vault key for each vault folder in the Secret Service through libsecret, as hexadecimal
 * text. The folder's path is the attribute that tells one vault's item from another's, so lookup
 * must be given the same path as store was. Both calls block until the service answers, which can
 * include an unlock prompt, so they belong on a thread that can wait.
 */
#include "platform/linux/secret_service_keys.h"

#include <libsecret/secret.h>
#include <sodium.h>

#include <cstring>
#include <string>

namespace quorvel::platform::linux_desktop {
namespace {

constexpr char kVaultAttribute[] = "vault";
constexpr char kItemLabel[] = "quorvel sign-in vault key";

const SecretSchema* vault_key_schema() {
  static const SecretSchema schema = {
      "org.quorvel.VaultKey",
      SECRET_SCHEMA_NONE,
      {{kVaultAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// Takes ownership: the error is freed here, and the caller must not use its pointer afterwards.
// Null gives the general text.
std::string error_text(GError* error) {
  std::string text = error != nullptr && error->message != nullptr ? error->message : "the keyring failed";
  g_clear_error(&error);
  return text;
}

}  // namespace

Result<std::optional<posix::VaultKey>> SecretServiceKeys::lookup(const std::filesystem::path& vault_folder) {
  GError* error = nullptr;
  gchar* hex = secret_password_lookup_nonpageable_sync(vault_key_schema(), nullptr,
                                                       &error, kVaultAttribute,
                                                       vault_folder.c_str(), nullptr);
  if (error != nullptr) {
    if (hex != nullptr) secret_password_free(hex);
    return fail(error_text(error));
  }
  if (hex == nullptr) return std::optional<posix::VaultKey>();
  posix::VaultKey key;
  std::size_t length = 0;
  // Both tests are needed: a short but valid string decodes without error and is caught by its
  // length alone.
  const bool decoded = sodium_hex2bin(key.data(), key.size(), hex, std::strlen(hex), nullptr,
                                      &length, nullptr) == 0 &&
                       length == key.size();
  secret_password_free(hex);
  // Not a key this program stored: as good as none; the next protect replaces it.
  if (!decoded) return std::optional<posix::VaultKey>();
  return std::optional<posix::VaultKey>(key);
}

Status SecretServiceKeys::store(const std::filesystem::path& vault_folder, const posix::VaultKey& key) {
  char hex[posix::kVaultKeyBytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, key.data(), key.size());
  GError* error = nullptr;
  const gboolean stored = secret_password_store_sync(
      vault_key_schema(), SECRET_COLLECTION_DEFAULT, kItemLabel, hex, nullptr, &error,
      kVaultAttribute, vault_folder.c_str(), nullptr);
  // Wiped before the result is checked, so the key's text leaves this buffer on failure too.
  sodium_memzero(hex, sizeof hex);
  if (!stored || error != nullptr) return fail(error_text(error));
  return Status::success();
}

}  // namespace quorvel::platform::linux_desktop

#pragma once
// System facilities of a Linux desktop: XDG folders, POSIX files, an XDG autostart entry,
// xdg-open, and a vault sealed under a per-user key (there is no DPAPI here) kept in the
// user's keyring when a Secret Service runs, else in a private key file.

#include <memory>
#include <mutex>

#include "platform/api/system.h"
#include "platform/linux/secret_service_keys.h"

namespace quorvel::platform::linux_desktop {

// Where the vault key may live. FileOnly is for tests of the fallback.
enum class VaultKeyHome { KeyringWhenAvailable, FileOnly };

class LinuxSystem final : public System {
 public:
  explicit LinuxSystem(VaultKeyHome key_home = VaultKeyHome::KeyringWhenAvailable);

  std::optional<std::string> env(const std::string& name) override;
  std::filesystem::path temp_folder() override;
  // APPDATA when set, else $XDG_CONFIG_HOME or ~/.config.
  std::filesystem::path settings_base_folder() override;
  // LOCALAPPDATA when set, else $XDG_DATA_HOME or ~/.local/share.
  std::filesystem::path vault_base_folder() override;
  Result<std::filesystem::path> own_executable() override;

  std::optional<std::string> read_file(const std::filesystem::path& path) override;
  Status atomic_replace(const std::filesystem::path& path, std::string_view bytes) override;
  Status move_aside(const std::filesystem::path& path, const std::filesystem::path& copy) override;
  Status delete_file(const std::filesystem::path& path) override;

  // The key lives in the Secret Service keyring when one answers, else in
  // <vault base>/quorvel/vault.key (0600); it is made on the first protect. A key file from
  // a run without a keyring moves into the keyring once one answers, so blobs it sealed
  // keep opening. QUORVEL_LOG traces which home is used.
  Result<std::string> vault_protect(std::string_view plaintext, std::string_view entropy) override;
  std::optional<std::string> vault_unprotect(std::string_view blob, std::string_view entropy) override;

  // No code signing on this desktop: always Unsigned.
  SignatureCheck verify_signature(const std::filesystem::path& file) override;

  // $XDG_CONFIG_HOME/autostart/quorvel.desktop (or ~/.config/autostart).
  Status autostart_enable() override;
  Status autostart_disable() override;
  Result<bool> autostart_is_enabled() override;

  // Writes $XDG_DATA_HOME/applications/<scheme>-links.desktop (or ~/.local/share) for
  // this executable (the lasting path of an installed one) and names it the default
  // handler of the scheme with xdg-mime, which runs in the background.
  Status register_url_scheme(std::string_view scheme) override;
  std::filesystem::path url_handler_entry_path(std::string_view scheme);

  // The desktop's default handler (xdg-open), started without a shell.
  Status open_url(const std::string& url) override;

  std::filesystem::path autostart_entry_path();
  std::filesystem::path vault_key_path();

 private:
  std::filesystem::path home_folder();
  // An absolute path from the variable, or `fallback` when it is unset, empty or relative.
  std::filesystem::path xdg_folder(const char* variable, const std::filesystem::path& fallback);

  std::filesystem::path vault_folder();
  // The key to seal with, from the keyring or the file (see vault_protect).
  Result<posix::VaultKey> sealing_key();
  // Deletes the key file once the keyring holds the same key.
  void retire_key_file(const posix::VaultKey& kept);

  std::unique_ptr<SecretServiceKeys> keyring_;  // null: file only
  // Serialises key creation inside this process; link() settles races between processes.
  std::mutex key_mutex_;
};

}  // namespace quorvel::platform::linux_desktop

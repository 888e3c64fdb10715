#pragma once
// System facilities of a Linux desktop: XDG folders, POSIX files, an XDG autostart entry,
// xdg-open, and a vault sealed under a per-user key (there is no DPAPI here) kept in the
// user's keyring when a Secret Service runs, else in a private key file.

#include <chrono>
#include <memory>
#include <mutex>

#include "platform/api/program_file.h"
#include "platform/api/system.h"
#include "platform/linux/keyring_thread.h"
#include "platform/linux/secret_service_keys.h"

namespace quorvel::platform::linux_desktop {

// Where the vault key may live. FileOnly is for tests of the fallback.
enum class VaultKeyHome { KeyringWhenAvailable, FileOnly };

// How long a vault call waits for the keyring's first answer in a run.
inline constexpr std::chrono::milliseconds kKeyringPatience{5000};

inline constexpr char kKeyringLocked[] =
    "The keyring is locked and did not answer, so the session cannot be kept; unlock it and sign in again";

class LinuxSystem final : public System {
 public:
  explicit LinuxSystem(VaultKeyHome key_home = VaultKeyHome::KeyringWhenAvailable,
                       ProgramFile program = ProgramFile::RunningExecutable);
  // With `keyring` in place of the user's Secret Service (tests).
  LinuxSystem(std::shared_ptr<VaultKeyring> keyring, std::chrono::milliseconds patience);

  std::optional<std::string> env(const std::string& name) override;
  std::filesystem::path temp_folder() override;
  // APPDATA when set, else $XDG_CONFIG_HOME or ~/.config.
  std::filesystem::path settings_base_folder() override;
  // LOCALAPPDATA when set, else $XDG_DATA_HOME or ~/.local/share.
  std::filesystem::path vault_base_folder() override;
  // This executable, or the program named "quorvel" beside it.
  Result<std::filesystem::path> program_executable() override;

  std::optional<std::string> read_file(const std::filesystem::path& path) override;
  Result<std::optional<std::string>> read_own_file(const std::filesystem::path& path) override;
  Status atomic_replace(const std::filesystem::path& path, std::string_view bytes) override;
  Status move_aside(const std::filesystem::path& path, const std::filesystem::path& copy) override;
  Status delete_file(const std::filesystem::path& path) override;

  // The key lives in the Secret Service keyring when one answers, else in
  // <vault base>/quorvel/vault.key (0600); it is made on the first protect. A key file from
  // a run without a keyring moves into the keyring once one answers, so blobs it sealed
  // keep opening. The keyring is asked once a run, on the keyring thread; a keyring that
  // does not answer within the patience (locked, its unlock prompt unanswered) leaves the
  // session unavailable: unprotect opens only what vault.key sealed, protect fails with
  // kKeyringLocked, and nobody waits for it again (a later answer is still taken).
  // QUORVEL_LOG traces which home is used and why.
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
  // handler of the scheme with xdg-mime, which runs in the background; not again while the
  // entry is unchanged and $XDG_CONFIG_HOME/mimeapps.list still names it.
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
  // The keyring's answer for this vault: asked once, waited for boundedly.
  KeyringAnswer keyring_answer();
  // Stores `key` on the keyring thread and waits boundedly for the answer.
  KeyringAnswer keyring_store(const posix::VaultKey& key);
  KeyringAnswer awaited(std::string_view what);

  std::shared_ptr<VaultKeyring> keyring_;  // null: file only
  std::chrono::milliseconds patience_ = kKeyringPatience;
  ProgramFile program_ = ProgramFile::RunningExecutable;
  std::shared_ptr<KeyringAnswers> answers_ = std::make_shared<KeyringAnswers>();
  std::filesystem::path answered_folder_;  // the vault folder the answers are about
  // Serialises key creation inside this process; link() settles races between processes.
  std::mutex key_mutex_;
  // Last: destroyed first, while what it may still use lives.
  std::unique_ptr<KeyringThread> keyring_thread_;
};

}  // namespace quorvel::platform::linux_desktop

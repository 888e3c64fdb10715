/*
 * Finds the user's folders from the environment, passes file work to the posix helpers, seals
 * vault blobs and writes desktop entries. Folders are worked out afresh on each call, so a changed
 * variable takes effect at once. A vault call takes key_mutex_, asks keyring_answer for the key
 * and may follow with keyring_store; both post a task to the keyring thread, which settles the
 * shared answers_ while the caller waits in awaited. That order matters, as keyring_store uses the
 * folder and answers that keyring_answer set. A keyring that fails leaves the key file in charge.
 */
#include "platform/linux/linux_system.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#include <sodium.h>

#include "common/trace.h"
#include "platform/linux/desktop_entry.h"
#include "platform/linux/install_layout.h"
#include "platform/linux/url_launcher.h"
#include "platform/linux/vault_key_file.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/vault_blob.h"

namespace quorvel::platform::linux_desktop {
namespace {

// Counts a variable set to nothing as unset, unlike env() below, which returns an empty string for
// it.
std::optional<std::string> non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

// With FileOnly both pointers stay null, and a null keyring_ is what sends the vault calls
// straight to the key file.
LinuxSystem::LinuxSystem(VaultKeyHome key_home, ProgramFile program) : program_(program) {
  if (key_home == VaultKeyHome::KeyringWhenAvailable) {
    keyring_ = std::make_shared<SecretServiceKeys>();
    keyring_thread_ = std::make_unique<KeyringThread>();
  }
}

LinuxSystem::LinuxSystem(std::shared_ptr<VaultKeyring> keyring, std::chrono::milliseconds patience)
    : keyring_(std::move(keyring)), patience_(patience) {
  if (keyring_) keyring_thread_ = std::make_unique<KeyringThread>();
}

std::optional<std::string> LinuxSystem::env(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::filesystem::path LinuxSystem::temp_folder() {
  std::error_code error;
  auto folder = std::filesystem::temp_directory_path(error);
  return error ? std::filesystem::path("/tmp") : folder;
}

std::filesystem::path LinuxSystem::home_folder() {
  if (auto home = non_empty_env("HOME")) return *home;
  // The strings of `entry` point into this buffer, so pw_dir is copied into the returned path
  // before the buffer goes. An unknown user gives 0 with a null `found`, which is why both are
  // tested.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir != '\0') {
    return found->pw_dir;
  }
  return temp_folder();
}

std::filesystem::path LinuxSystem::xdg_folder(const char* variable,
                                              const std::filesystem::path& fallback) {
  if (auto value = non_empty_env(variable)) {
    std::filesystem::path folder(*value);
    // XDG_CONFIG_HOME=conf, say, is dropped here and the fallback used, since a relative path
    // would depend on the working directory.
    if (folder.is_absolute()) return folder;
  }
  return fallback;
}

std::filesystem::path LinuxSystem::settings_base_folder() {
  if (auto appdata = non_empty_env("APPDATA")) return *appdata;
  return xdg_folder("XDG_CONFIG_HOME", home_folder() / ".config");
}

std::filesystem::path LinuxSystem::vault_base_folder() {
  if (auto local = non_empty_env("LOCALAPPDATA")) return *local;
  return xdg_folder("XDG_DATA_HOME", home_folder() / ".local" / "share");
}

Result<std::filesystem::path> LinuxSystem::program_executable() {
  return program_file(program_, posix::own_executable(), "quorvel");
}

std::optional<std::string> LinuxSystem::read_file(const std::filesystem::path& path) {
  auto read = posix::read_whole_file(path);
  // A failed read and a missing file look the same to the caller; read_own_file can pass an error
  // on.
  if (!read) return std::nullopt;
  return std::move(read.value());
}

Result<std::optional<std::string>> LinuxSystem::read_own_file(const std::filesystem::path& path) {
  return posix::read_own_file(path);
}

Status LinuxSystem::atomic_replace(const std::filesystem::path& path, std::string_view bytes) {
  return posix::atomic_replace(path, bytes);
}

Status LinuxSystem::move_aside(const std::filesystem::path& path, const std::filesystem::path& copy) {
  return posix::move_aside(path, copy);
}

Status LinuxSystem::delete_file(const std::filesystem::path& path) {
  return posix::delete_file(path);
}

std::filesystem::path LinuxSystem::vault_folder() { return vault_base_folder() / "quorvel"; }

std::filesystem::path LinuxSystem::vault_key_path() { return vault_folder() / "vault.key"; }

// Called once the keyring has returned `kept`. A file holding a different key stays, because
// vault_unprotect still tries it on blobs the keyring's key does not open.
void LinuxSystem::retire_key_file(const posix::VaultKey& kept) {
  auto file_key = load_vault_key(vault_key_path());
  if (file_key && file_key->has_value() && sodium_memcmp(kept.data(), (*file_key)->data(), kept.size()) == 0) {
    if (!posix::delete_file(vault_key_path())) trace("vault key: vault.key could not be removed");
  }
}

KeyringAnswer LinuxSystem::awaited(std::string_view what) {
  bool ran_out = false;
  KeyringAnswer answer = answers_->await(patience_, ran_out);
  if (ran_out) {
    trace("vault key: the Secret Service keyring did not answer " + std::string(what) + " within " +
          std::to_string(patience_.count()) + " ms (locked, its unlock prompt unanswered); the session is "
          "unavailable until it answers");
  }
  return answer;
}

KeyringAnswer LinuxSystem::keyring_answer() {
  const std::filesystem::path folder = vault_folder();
  // A fresh object and not a reset: a task still running for the old folder holds the old answers,
  // so its late result can't be taken for this folder's.
  if (folder != answered_folder_) {
    // Another vault (its folder came from the environment): its own question.
    answers_ = std::make_shared<KeyringAnswers>();
    answered_folder_ = folder;
  }
  if (answers_->ask_first()) {
    // The task captures all it needs by value, so it touches no member of this object outside the
    // mutex. Each branch settles the answers once.
    keyring_thread_->post([keyring = keyring_, answers = answers_, folder] {
      auto kept = keyring->lookup(folder);
      if (!kept) return answers->settle({KeyringAnswer::Phase::Failed, {}, kept.error()});
      if (!kept->has_value()) return answers->settle({KeyringAnswer::Phase::Empty, {}, {}});
      answers->settle({KeyringAnswer::Phase::Kept, **kept, {}});
    });
  }
  return awaited("the lookup");
}

KeyringAnswer LinuxSystem::keyring_store(const posix::VaultKey& key) {
  // No second store is posted when ask_again refuses; the caller then waits for whatever answers_
  // has or gets.
  if (!answers_->ask_again()) return awaited("the store");
  keyring_thread_->post([keyring = keyring_, answers = answers_, folder = answered_folder_, key] {
    const Status stored = keyring->store(folder, key);
    if (!stored) return answers->settle({KeyringAnswer::Phase::Failed, {}, stored.error()});
    answers->settle({KeyringAnswer::Phase::Kept, key, {}});
  });
  return awaited("the store");
}

// Needs key_mutex_ held. An unanswered keyring ends in failure and not in the key file, as the
// keyring may hold a different key. Only a keyring that failed, at the lookup or at the store,
// leads to the last line.
Result<posix::VaultKey> LinuxSystem::sealing_key() {
  if (!keyring_) return load_or_create_vault_key(vault_key_path());
  KeyringAnswer answer = keyring_answer();
  using Phase = KeyringAnswer::Phase;
  if (answer.phase == Phase::Asking) return fail(kKeyringLocked);
  if (answer.phase == Phase::Kept) {
    trace("vault key: kept in the Secret Service keyring");
    retire_key_file(answer.key);
    return answer.key;
  }
  if (answer.phase == Phase::Empty) {
    // None kept yet: move the file's key over (blobs it sealed keep opening), or make one.
    auto file_key = load_vault_key(vault_key_path());
    const bool moving = file_key && file_key->has_value();
    // libsodium must be initialised before a random key is drawn.
    if (Status started = posix::start_sodium(); !started) return fail(started.error());
    const posix::VaultKey key = moving ? **file_key : posix::random_vault_key();
    answer = keyring_store(key);
    if (answer.phase == Phase::Asking) return fail(kKeyringLocked);
    if (answer.phase == Phase::Kept) {
      trace(moving ? "vault key: moved from vault.key into the Secret Service keyring"
                   : "vault key: kept in the Secret Service keyring");
      // The file goes only after the keyring said Kept, so at no point is the key in neither
      // place. If the delete fails the key is still returned, and retire_key_file tries again at a
      // later protect.
      if (moving && !posix::delete_file(vault_key_path())) {
        trace("vault key: vault.key could not be removed");
      }
      return key;
    }
  }
  trace("vault key: no Secret Service keyring (" + answer.error + "); using the private file vault.key");
  return load_or_create_vault_key(vault_key_path());
}

Result<std::string> LinuxSystem::vault_protect(std::string_view plaintext,
                                               std::string_view entropy) {
  // The lock covers the choice of key alone, so that two first protects at once don't each make
  // one. Sealing then works on the copy, outside the lock.
  Result<posix::VaultKey> key = [&] {
    std::lock_guard lock(key_mutex_);
    return sealing_key();
  }();
  if (!key) return fail(key.error());
  return posix::seal_vault_blob(*key, plaintext, entropy);
}

std::optional<std::string> LinuxSystem::vault_unprotect(std::string_view blob,
                                                        std::string_view entropy) {
  std::lock_guard lock(key_mutex_);
  using Phase = KeyringAnswer::Phase;
  // Failed also stands for having no keyring at all, so a file-only vault skips both the keyring's
  // key and the move below.
  Phase phase = Phase::Failed;
  if (keyring_) {
    const KeyringAnswer answer = keyring_answer();
    phase = answer.phase;
    if (phase == Phase::Failed) {
      trace("vault key: no Secret Service keyring (" + answer.error + "); trying vault.key");
    } else if (phase == Phase::Kept) {
      // A blob this key does not open falls through to vault.key, which may have sealed it in a
      // run without a keyring.
      if (auto opened = posix::open_vault_blob(answer.key, blob, entropy)) return opened;
    }
  }
  // A keyring that has not answered is never asked again here: only what vault.key sealed opens.
  auto file_key = load_vault_key(vault_key_path());
  if (!file_key || !file_key->has_value()) return std::nullopt;
  // The key moves only once it has opened a blob, which shows it is the right one, and only when
  // the keyring said it holds none. Whatever comes of the move, the opened text is returned.
  auto opened = posix::open_vault_blob(**file_key, blob, entropy);
  // Sealed by a run without a keyring: the key moves in now that one answers.
  if (opened && phase == Phase::Empty && keyring_store(**file_key).phase == Phase::Kept) {
    trace("vault key: moved from vault.key into the Secret Service keyring");
    if (!posix::delete_file(vault_key_path())) trace("vault key: vault.key could not be removed");
  }
  return opened;
}

SignatureCheck LinuxSystem::verify_signature(const std::filesystem::path& file) {
  return SignatureCheck{TrustVerdict::Unsigned, {}, {}};
}

// APPDATA plays no part here, unlike in settings_base_folder: the desktop session looks for
// autostart entries under the XDG folder.
std::filesystem::path LinuxSystem::autostart_entry_path() {
  return xdg_folder("XDG_CONFIG_HOME", home_folder() / ".config") / "autostart" /
         "quorvel.desktop";
}

Status LinuxSystem::autostart_enable() {
  auto executable = program_executable();
  if (!executable) return fail(executable.error());
  // Not the version folder itself: an update replaces it.
  return posix::atomic_replace(autostart_entry_path(), autostart_entry(lasting_program_path(*executable)));
}

Status LinuxSystem::autostart_disable() { return posix::delete_file(autostart_entry_path()); }

Result<bool> LinuxSystem::autostart_is_enabled() {
  auto entry = posix::read_whole_file(autostart_entry_path());
  if (!entry) return fail(entry.error());
  // No entry means off and is no error; an entry that exists is judged by its text.
  if (!entry->has_value()) return false;
  return autostart_entry_enabled(**entry);
}

std::filesystem::path LinuxSystem::url_handler_entry_path(std::string_view scheme) {
  return xdg_folder("XDG_DATA_HOME", home_folder() / ".local" / "share") / "applications" /
         (std::string(scheme) + "-links.desktop");
}

// For a scheme foo the entry is foo-links.desktop and the type x-scheme-handler/foo. Capitals and
// slashes are refused, so the entry's name can't lead into another folder.
Status LinuxSystem::register_url_scheme(std::string_view scheme) {
  // The scheme names a file and a MIME type: a URL scheme's own letters only.
  if (scheme.empty() || scheme.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789+-.") != std::string_view::npos) {
    return fail("not a URL scheme: " + std::string(scheme));
  }
  auto executable = program_executable();
  if (!executable) return fail(executable.error());
  const std::filesystem::path entry_path = url_handler_entry_path(scheme);
  const std::string entry = url_handler_entry(lasting_program_path(*executable), scheme);
  const std::string mime_type = "x-scheme-handler/" + std::string(scheme);
  auto current = posix::read_whole_file(entry_path);
  // Both the entry and the default must match to return early. If only the default is missing, the
  // file is left alone and xdg-mime runs; otherwise the entry is written first, since xdg-mime is
  // given just its file name.
  if (current && current->has_value() && **current == entry) {
    // The usual start: nothing has changed, and xdg-mime (a shell script of many processes)
    // would only compete with the panel's first paint.
    auto defaults = posix::read_whole_file(xdg_folder("XDG_CONFIG_HOME", home_folder() / ".config") / "mimeapps.list");
    if (defaults && defaults->has_value() && default_handler_named(**defaults, mime_type, entry_path.filename().string())) {
      return Status::success();
    }
  } else if (Status written = posix::atomic_replace(entry_path, entry); !written) {
    return written;
  }
  return launch_detached({"xdg-mime", "default", entry_path.filename().string(), mime_type});
}

Status LinuxSystem::open_url(const std::string& url) { return launch_url_handler(url); }

}  // namespace quorvel::platform::linux_desktop

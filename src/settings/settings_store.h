#pragma once
// The settings store: one Settings record behind one lock, mirrored in settings.json.
// Every change is written to disk before it takes effect in memory; a failed write leaves
// memory and file as they were.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/poisonable_lock.h"
#include "common/result.h"
#include "platform/api/system.h"
#include "settings/settings.h"

namespace quorvel::settings {

inline constexpr char kSettingsLockPoisoned[] = "settings lock poisoned";

class SettingsStore {
 public:
  // `file` is fixed for the life of the store.
  SettingsStore(platform::System& system, std::filesystem::path file);

  // <settings base folder>/quorvel/settings.json.
  static std::filesystem::path default_path(platform::System& system);
  // Where an invalid settings file is kept before it is first overwritten: the first free
  // name of settings.invalid.json, settings.invalid-2.json, settings.invalid-3.json, ...
  // (`attempt` 1, 2, 3, ...), so an older kept copy is never replaced.
  static std::filesystem::path invalid_copy_path(const std::filesystem::path& file,
                                                 int attempt = 1);

  // Reads the file once, at start-up. A missing, unreadable or invalid file gives the
  // defaults; loading never writes. An invalid file's bytes are remembered so the first
  // change can keep them aside (settings.invalid.json) instead of destroying them; a regular
  // file that could not be read (past kMaxFileBytes, or in a folder or of an owner that is
  // not the user's alone: System::read_own_file) is moved there whole at the first change,
  // and the QUORVEL_LOG trace says why it was not used.
  void load();

  // A copy of the record; the defaults while the lock is poisoned.
  Settings snapshot() const;

  // The one saving step: under the lock, copy the record, let `edit` set the fields, write
  // the copy to the file, and only then replace the record in memory. Fails with
  // "settings lock poisoned", the serialisation's text or the system's text. An exception
  // escaping from inside the step poisons the lock for the life of the store.
  Status change(const std::function<void(Settings&)>& edit);

  bool poisoned() const;
  const std::filesystem::path& path() const { return file_; }

 private:
  Status write_locked(const Settings& next);
  Status keep_invalid_original();
  bool still_unreadable() const;

  platform::System& system_;
  const std::filesystem::path file_;
  PoisonableLock lock_;
  Settings settings_;
  // The bytes of an invalid file found at load, until they are safely kept aside.
  std::optional<std::string> invalid_original_;
  // The file found at load was a regular file that could not be read (too large, or not
  // the user's alone); it is moved aside, not copied.
  bool unread_original_ = false;
};

}  // namespace quorvel::settings

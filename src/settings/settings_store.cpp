#include "settings/settings_store.h"

#include <cstdint>
#include <exception>
#include <system_error>

#include "common/trace.h"
#include "settings/settings_file.h"

namespace quorvel::settings {

SettingsStore::SettingsStore(platform::System& system, std::filesystem::path file)
    : system_(system), file_(std::move(file)) {}

std::filesystem::path SettingsStore::default_path(platform::System& system) {
  return system.settings_base_folder() / "quorvel" / "settings.json";
}

std::filesystem::path SettingsStore::invalid_copy_path(const std::filesystem::path& file,
                                                       int attempt) {
  std::filesystem::path copy = file;
  const std::string number = attempt > 1 ? "-" + std::to_string(attempt) : "";
  copy.replace_filename(file.stem().string() + ".invalid" + number + file.extension().string());
  return copy;
}

namespace {

// Only a regular file that could not be read holds settings worth keeping aside; a FIFO,
// a device or a folder at the name does not.
bool holds_regular_file(const std::filesystem::path& file) {
  std::error_code error;
  return std::filesystem::is_regular_file(file, error);
}

}  // namespace

bool SettingsStore::still_unreadable() const {
  return holds_regular_file(file_) && !system_.read_own_file(file_);
}

Status SettingsStore::keep_invalid_original() {
  // Anything already at a name (an older copy, a folder, a link) is left alone.
  constexpr int kNames = 1000;
  for (int attempt = 1; attempt <= kNames; ++attempt) {
    const std::filesystem::path copy = invalid_copy_path(file_, attempt);
    std::error_code error;
    const auto status = std::filesystem::symlink_status(copy, error);
    if (error && error != std::errc::no_such_file_or_directory) return fail(error.message());
    if (status.type() != std::filesystem::file_type::not_found) continue;
    if (invalid_original_) return system_.atomic_replace(copy, *invalid_original_);
    return system_.move_aside(file_, copy);
  }
  return fail("no free name to keep the unreadable " + file_.filename().string() + " aside");
}

void SettingsStore::load() {
  const auto read = system_.read_own_file(file_);
  std::optional<std::string> bytes;
  if (read) {
    bytes = *read;
  } else {
    trace("settings: " + file_.filename().string() + " not used: " + read.error() + "; the defaults apply");
  }
  std::optional<Settings> loaded;
  if (bytes) loaded = parse_settings_file(*bytes);
  const bool unread = !read && holds_regular_file(file_);
  // A poisoned store shows nobody its record, so there is nothing to load into.
  lock_.read(
      [&] {
        settings_ = loaded ? std::move(*loaded) : Settings{};
        if (bytes && !loaded) {
          invalid_original_ = *bytes;
        } else {
          invalid_original_.reset();
        }
        unread_original_ = unread;
      },
      [] {});
}

Settings SettingsStore::snapshot() const {
  return lock_.read([&] { return settings_; }, [] { return Settings{}; });
}

bool SettingsStore::poisoned() const { return lock_.poisoned(); }

Status SettingsStore::write_locked(const Settings& next) {
  auto bytes = serialise_settings(next);
  if (!bytes) return fail(bytes.error());
  // Another process of ours may have kept the unread file aside since the load.
  if (unread_original_ && !still_unreadable()) unread_original_ = false;
  if (invalid_original_ || unread_original_) {
    // The user's unreadable file would be lost by the rewrite: keep it beside the new one.
    if (Status kept = keep_invalid_original(); !kept) return kept;
    invalid_original_.reset();
    unread_original_ = false;
  }
  return system_.atomic_replace(file_, *bytes);
}

Status SettingsStore::change(const std::function<void(Settings&)>& edit) {
  return lock_.run(
      [&]() -> Status {
        Settings next = settings_;
        edit(next);
        if (Status written = write_locked(next); !written) return written;
        settings_ = std::move(next);
        return Status::success();
      },
      [] { return Status(fail(kSettingsLockPoisoned)); },
      [](const std::exception_ptr& error) {
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& thrown) {
          return Status(fail(thrown.what()));
        } catch (...) {
          return Status(fail(kSettingsLockPoisoned));
        }
      });
}

}  // namespace quorvel::settings

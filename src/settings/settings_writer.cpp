/*
 * Builds the settings file's JSON text in memory and hands it back to the caller. A thrown
 * standard exception or a text that is too large comes back as a failed Result.
 */
#include <exception>

#include "settings/json_values.h"
#include "platform/api/system.h"
#include "settings/settings_file.h"

namespace quorvel::settings {

Result<std::string> serialise_settings(const Settings& settings) {
  try {
    Json panel = Json::object();
    for (const auto& [key, value] : settings.panel) append_new_member(panel, key, sorted_json(value));
    Json file = Json::object();
    file[std::string(member::kHotkey)] = settings.hotkey;
    file[std::string(member::kAllowlist)] = settings.allowlist;
    file[std::string(member::kDock)] = dock_mode_name(settings.dock);
    file[std::string(member::kAutostart)] = settings.autostart;
    file[std::string(member::kAutostartInitialized)] = settings.autostart_initialized;
    file[std::string(member::kTray)] = settings.tray;
    file[std::string(member::kPanel)] = std::move(panel);
    // The strict handler throws on a string that is not valid UTF-8, so the catch below turns bad
    // text into a failure and no altered text is returned.
    std::string bytes = file.dump(2, ' ', /*ensure_ascii=*/false, Json::error_handler_t::strict);
    // A file the next start could not read would lose every setting.
    if (bytes.size() > platform::kMaxFileBytes) return fail(kSettingsTooLarge);
    return bytes;
  } catch (const std::exception& error) {
    return fail(error.what());
  }
}

}  // namespace quorvel::settings

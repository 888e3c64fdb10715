#pragma once
// The page's preferences: the `panel` member of the settings, replaced whole on each save.

#include "bridge/json.h"
#include "common/result.h"
#include "settings/settings_store.h"

namespace quorvel::settings {

inline constexpr char kPreferencesNotObject[] = "the preferences must be a JSON object";
inline constexpr char kPreferencesTooDeep[] = "the preferences are nested too deeply to be saved";

// prefs_load: the stored object with its keys in ascending byte order (an empty object on a
// first start or while the settings lock is poisoned).
Json load_preferences(const SettingsStore& store);

// prefs_save: the object replaces the old preferences whole (keys absent from it are gone)
// through the settings' saving step. Nothing is merged or validated, except that values
// nested deeper than kMaxPreferenceDepth are refused, since they could not be written safely.
Status save_preferences(SettingsStore& store, const Json& prefs);

}  // namespace quorvel::settings

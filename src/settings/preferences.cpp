/*
 * Carries preferences between a JSON object and the settings record's panel map, refusing a wrong
 * type or excess depth before the store is touched.
 */
#include "settings/preferences.h"

#include "settings/json_values.h"

namespace quorvel::settings {

Json load_preferences(const SettingsStore& store) {
  Json answer = Json::object();
  // The snapshot is a private copy that lives through the loop, so moving its values out leaves
  // the store intact.
  for (auto& [key, value] : store.snapshot().panel) append_new_member(answer, key, std::move(value));
  return answer;
}

Status save_preferences(SettingsStore& store, const Json& prefs) {
  if (!prefs.is_object()) return fail(kPreferencesNotObject);
  // The object itself is one level; its values may use the rest.
  if (!nesting_within(prefs, kMaxPreferenceDepth + 1)) return fail(kPreferencesTooDeep);
  // Built before change(), so an exception while sorting cannot poison the lock.
  PanelPreferences panel;
  for (const auto& [key, value] : prefs.items()) panel[key] = sorted_json(value);
  return store.change([&](Settings& s) { s.panel = std::move(panel); });
}

}  // namespace quorvel::settings

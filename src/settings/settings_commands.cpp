/*
 * Binds the settings, preference and session commands to the functions that do their work. Each
 * handler passes its JSON arguments to one such function and turns a failed result into a failed
 * answer. Success gives a value, or null where there is nothing to report. Settings and
 * preferences are handled on the UI thread, the session vault away from it.
 */
#include "settings/settings_commands.h"

#include "settings/preferences.h"
#include "settings/session_vault.h"
#include "settings/settings_changes.h"
#include "settings/settings_store.h"

namespace quorvel::settings {

using bridge::Answer;
using bridge::RunsOn;

void register_settings_commands(bridge::Registry& registry, SettingsStore* settings, SessionVault* session,
                                platform::System* desktop) {
  if (!settings || !session || !desktop) return;
  // The handlers capture these by reference. The references bind to the objects themselves, not to
  // this function's locals, so the handlers stay usable after it returns for as long as the three
  // objects live.
  SettingsStore& store = *settings;
  SessionVault& vault = *session;
  platform::System& system = *desktop;

  registry.add("get_settings", RunsOn::UiThread, {}, [&store, &system](const Json&) -> Answer {
    return settings_for_page(store, system);
  });

  registry.add("set_autostart", RunsOn::UiThread, {bridge::bool_arg("enabled")},
               [&store, &system](const Json& args) -> Answer {
                 // The const lookup needs the key to be present and get<bool> throws on another
                 // type, so this must stay in step with the argument declared above.
                 auto effective = change_autostart(store, system, args["enabled"].get<bool>());
                 if (!effective) return fail(effective.error());
                 return Json(*effective);
               });

  registry.add("prefs_load", RunsOn::UiThread, {},
               [&store](const Json&) -> Answer { return load_preferences(store); });

  registry.add("prefs_save", RunsOn::UiThread, {bridge::object_arg("prefs")},
               [&store](const Json& args) -> Answer {
                 if (Status saved = save_preferences(store, args["prefs"]); !saved) {
                   return fail(saved.error());
                 }
                 return Json(nullptr);
               });

  // The vault may wait on the user's keyring (locked, its unlock prompt unanswered): never
  // on the UI thread, and in the order they came.
  registry.add("session_get", RunsOn::AsyncInOrder, {}, [&vault](const Json&) -> Answer {
    auto session = vault.get();
    // Null covers every case without a usable session; the page cannot tell a missing file from
    // one that failed to decrypt.
    return session ? Json(std::move(*session)) : Json(nullptr);
  });

  registry.add("session_set", RunsOn::AsyncInOrder, {bridge::string_arg("value")},
               [&vault](const Json& args) -> Answer {
                 // get_ref lends the string held in args, so the session text is not copied here.
                 if (Status saved = vault.set(args["value"].get_ref<const std::string&>()); !saved) {
                   return fail(saved.error());
                 }
                 return Json(nullptr);
               });

  // Shares the ordered mode with session_set: a delete sent after a set runs after it, so the set
  // cannot bring the removed session back.
  registry.add("session_delete", RunsOn::AsyncInOrder, {}, [&vault](const Json&) -> Answer {
    if (Status removed = vault.remove(); !removed) return fail(removed.error());
    return Json(nullptr);
  });
}

}  // namespace quorvel::settings

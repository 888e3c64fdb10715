/*
 * Takes each settings change from the caller's value to the store. Input that can be refused is
 * checked or parsed before store.change() runs, so a bad value never reaches the lock or the file.
 * Where a value is answered, it is the form that was saved, which can differ from the one passed
 * in. change_autostart acts on the system first, because what it saves is the state found
 * afterwards.
 */
#include "settings/settings_changes.h"

#include "settings/allowlist.h"

namespace quorvel::settings {

Json settings_for_page(SettingsStore& store, platform::System& system) {
  const Settings settings = store.snapshot();
  const Result<bool> registered = system.autostart_is_enabled();
  Json answer = Json::object();
  answer["dock"] = dock_mode_name(settings.dock);
  answer["autostart"] = registered ? *registered : settings.autostart;
  answer["tray"] = settings.tray;
  return answer;
}

Result<bool> change_autostart(SettingsStore& store, platform::System& system, bool enabled) {
  if (Status changed = enabled ? system.autostart_enable() : system.autostart_disable(); !changed) {
    return fail(changed.error());
  }
  // The query outranks the request: if enabling succeeds but the query then answers false, false
  // is saved and answered.
  const bool effective = system.autostart_is_enabled().value_or(enabled);
  if (Status saved = store.change([&](Settings& s) {
        s.autostart = effective;
        s.autostart_initialized = true;
      });
      !saved) {
    return fail(saved.error());
  }
  return effective;
}

Status save_tray(SettingsStore& store, bool enabled) {
  return store.change([&](Settings& s) { s.tray = enabled; });
}

Result<std::vector<std::string>> save_allowlist(SettingsStore& store,
                                                const std::vector<std::string>& executables) {
  auto list = normalise_allowlist(executables);
  if (!list) return list;
  // Copied rather than moved, because the same list is still needed as the answer.
  if (Status saved = store.change([&](Settings& s) { s.allowlist = *list; }); !saved) {
    return fail(saved.error());
  }
  return list;
}

Result<DockMode> save_dock(SettingsStore& store, std::string_view mode) {
  const auto dock = dock_mode_from_name(mode);
  // Names match exactly, so "Right" ends here and the stored mode stays.
  if (!dock) return fail(kDockModeRule);
  if (Status saved = store.change([&](Settings& s) { s.dock = *dock; }); !saved) {
    return fail(saved.error());
  }
  return *dock;
}

Result<shortcut::Shortcut> save_hotkey(SettingsStore& store, std::string_view combo) {
  auto parsed = shortcut::parse_shortcut(combo);
  if (!parsed) return parsed;
  // Saves the parser's text instead of combo, so the record holds the normalised spelling whatever
  // form the caller used.
  if (Status saved = store.change([&](Settings& s) { s.hotkey = parsed->text; }); !saved) {
    return fail(saved.error());
  }
  return parsed;
}

}  // namespace quorvel::settings

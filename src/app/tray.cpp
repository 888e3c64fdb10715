/*
 * Builds the tray menu, routes its entries to the caller's actions and registers the command that
 * turns the icon on or off. The ids in the menu are the ones run_tray_item compares, while
 * activating the icon goes straight to show_panel. set_tray saves the setting before it touches
 * the host, so a failed save leaves the icon as it was.
 */
#include "app/tray.h"

#include "settings/settings_changes.h"

namespace quorvel::app {

inline constexpr char kNoSettingsStore[] = "the settings are not available";

std::vector<platform::TrayMenuItem> tray_menu() {
  return {{kTrayShow, "Show quorvel"}, {kTraySettings, "Settings\u2026"}, {"", ""}, {kTrayQuit, "Quit quorvel"}};
}

void run_tray_item(const std::string& id, const TrayActions& actions) {
  if (id == kTrayShow) {
    actions.show_panel();
  } else if (id == kTraySettings) {
    actions.open_settings();
  } else if (id == kTrayQuit) {
    actions.quit();
  }
}

Status create_tray(platform::Host& host, const TrayActions& actions) {
  // Without this check, enabling twice would ask the host for a second icon.
  if (host.has_tray()) return Status::success();
  platform::TrayHandlers handlers;
  // The handler keeps its own copy of the actions, as it runs after this call has returned.
  handlers.on_item = [actions](const std::string& id) { run_tray_item(id, actions); };
  handlers.on_activate = actions.show_panel;
  return host.create_tray(tray_menu(), std::move(handlers));
}

void add_tray_commands(bridge::Registry& registry, settings::SettingsStore* store,
                       platform::Host* host, TrayActions actions) {
  registry.add("set_tray", bridge::RunsOn::UiThread, {bridge::bool_arg("enabled")},
               [store, host, actions = std::move(actions)](const Json& args) -> bridge::Answer {
                 if (store == nullptr) return fail(kNoSettingsStore);
                 const bool enabled = args.at("enabled").get<bool>();
                 if (Status saved = settings::save_tray(*store, enabled); !saved) return fail(saved.error());
                 // Without a host the setting is still saved and the answer is null.
                 if (host == nullptr) return Json(nullptr);
                 if (!enabled) {
                   host->remove_tray();
                   return Json(nullptr);
                 }
                 if (Status created = create_tray(*host, actions); !created) return fail(created.error());
                 return Json(nullptr);
               });
}

}  // namespace quorvel::app

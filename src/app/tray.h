#pragma once
// The tray icon: its menu, what each entry does, and set_tray.

#include <functional>
#include <string>
#include <vector>

#include "bridge/registry.h"
#include "common/result.h"
#include "platform/api/host.h"
#include "settings/settings_store.h"

namespace quorvel::app {

inline constexpr char kTrayShow[] = "show";
inline constexpr char kTraySettings[] = "settings";
inline constexpr char kTrayQuit[] = "quit";

// Show quorvel, Settings…, a separator, Quit quorvel.
std::vector<platform::TrayMenuItem> tray_menu();

// What the tray's entries and its icon lead to.
struct TrayActions {
  std::function<void()> show_panel;
  std::function<void()> open_settings;  // shows the panel, then tells the page
  std::function<void()> quit;           // the shutdown cleanup, then exit 0
};

// Runs the action of one menu entry; other ids are ignored.
void run_tray_item(const std::string& id, const TrayActions& actions);

// Creates the tray icon unless it exists.
Status create_tray(platform::Host& host, const TrayActions& actions);

// set_tray: saves `tray`, then creates or removes the icon. A failure to create it is the
// answer although the setting is already saved.
void add_tray_commands(bridge::Registry& registry, settings::SettingsStore* store,
                       platform::Host* host, TrayActions actions);

}  // namespace quorvel::app

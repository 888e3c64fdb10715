#pragma once
// The user's native settings: the record kept in memory and in settings.json.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/json.h"
#include "shortcut/shortcut.h"

namespace quorvel::settings {

// Where the panel sits; in this order.
enum class DockMode { Right, Left, Floating };

// "right", "left" or "floating".
std::string_view dock_mode_name(DockMode mode);
// The mode for its exact (case-sensitive) name; nullopt for anything else.
std::optional<DockMode> dock_mode_from_name(std::string_view name);

// The page's preferences: keys in ascending byte order; objects inside values sorted too.
using PanelPreferences = std::map<std::string, Json>;

struct Settings {
  // The insert shortcut's normalised text.
  std::string hotkey{shortcut::kDefaultShortcutText};
  std::vector<std::string> allowlist;  // program file names the shortcut works in
  DockMode dock = DockMode::Floating;
  bool autostart = true;               // start when the user signs in
  bool autostart_initialized = false;  // the first-run registration has been done
  bool tray = true;                    // tray icon shown; closing the panel hides it there
  PanelPreferences panel;

  friend bool operator==(const Settings&, const Settings&) = default;
};

// Member names in settings.json, in file order.
namespace member {
inline constexpr std::string_view kHotkey = "hotkey";
inline constexpr std::string_view kAllowlist = "allowlist";
inline constexpr std::string_view kDock = "dock";
inline constexpr std::string_view kAutostart = "autostart";
inline constexpr std::string_view kAutostartInitialized = "autostartInitialized";
inline constexpr std::string_view kTray = "tray";
inline constexpr std::string_view kPanel = "panel";
}  // namespace member

}  // namespace quorvel::settings

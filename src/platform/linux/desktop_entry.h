#pragma once
// The program's desktop entries: the XDG autostart entry that starts it at sign-in (and
// whether a session manager would honour it), and the handler of its sign-in links (and
// whether the desktop already sends those links to it).

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvel::platform::linux_desktop {

// One Exec argument quoted as the Desktop Entry rules want: inside double quotes, with
// `"`, `` ` ``, `$` and `\` backslash-escaped and `%` doubled (it starts field codes).
std::string quote_exec_argument(std::string_view argument);

// The whole entry for the executable, started with the single argument --autostart.
std::string autostart_entry(const std::filesystem::path& executable);

// The hidden entry that makes the executable the handler of `<scheme>:` links; the link
// comes as the one argument (%u).
std::string url_handler_entry(const std::filesystem::path& executable, std::string_view scheme);

// False when the [Desktop Entry] group says Hidden=true or X-GNOME-Autostart-enabled=false.
bool autostart_entry_enabled(std::string_view entry_text);

// True when a mimeapps.list's [Default Applications] group names `entry_name` first for
// `mime_type`.
bool default_handler_named(std::string_view mimeapps_text, std::string_view mime_type, std::string_view entry_name);

}  // namespace quorvel::platform::linux_desktop

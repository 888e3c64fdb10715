/*
 * Builds the text of two desktop entries and reads settings back from such key files, working on
 * strings alone. When writing, a path that needs it goes through quote_exec_argument first, and
 * the finished command line then goes through escape_string_value. When reading, for_each_key
 * hands the keys and values of one group to a callback, which settles the answer.
 */
#include "platform/linux/desktop_entry.h"

#include <functional>

namespace quorvel::platform::linux_desktop {
namespace {

// The escapes of a string value, applied after the Exec quoting (readers undo them first).
std::string escape_string_value(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Carriage returns are trimmed too, so a file with CRLF line ends reads the same. The result is a
// view into `text` and must not outlive it.
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Calls `use` with each key and value of `group`, trimmed; comments and other groups skipped.
void for_each_key(std::string_view text, std::string_view group,
                  const std::function<void(std::string_view key, std::string_view value)>& use) {
  bool in_group = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // `group` is given with its brackets. A group that appears twice is read both times.
      in_group = line == group;
      continue;
    }
    if (!in_group) continue;
    // Split at the first equals sign, so a value may contain more of them.
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    use(trim(line.substr(0, equals)), trim(line.substr(equals + 1)));
  }
}

}  // namespace

std::string quote_exec_argument(std::string_view argument) {
  std::string out = "\"";
  for (char c : argument) {
    // The path /opt/a$b becomes "/opt/a\$b" here; escape_string_value then doubles the backslash,
    // so the file holds "/opt/a\\$b".
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  out += '"';
  return out;
}

std::string autostart_entry(const std::filesystem::path& executable) {
  // The option is added after the quoting, or it would become part of the path's own argument.
  const std::string exec = quote_exec_argument(executable.string()) + " --autostart";
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=quorvel\n"
         "Comment=The note panel and insert shortcut for practice management systems\n"
         "Exec=" +
         escape_string_value(exec) +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::string url_handler_entry(const std::filesystem::path& executable, std::string_view scheme) {
  // xdg-open's own launcher takes the first word of Exec literally, quotes included: a
  // plain path goes in as it is, only one with reserved characters is quoted.
  const std::string path = executable.string();
  const bool plain = !path.empty() && path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                             "0123456789/._+-") == std::string::npos;
  // %u stays outside the quoting, which would double its percent sign and turn the field code into
  // plain text.
  const std::string exec = (plain ? path : quote_exec_argument(path)) + " %u";
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=quorvel\n"
         "Comment=Takes quorvel sign-in links from the browser\n"
         "Exec=" +
         escape_string_value(exec) +
         "\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "MimeType=x-scheme-handler/" +
         std::string(scheme) + ";\n";
}

bool autostart_entry_enabled(std::string_view entry_text) {
  // An entry with neither key counts as enabled. Either key alone turns it off, and no later line
  // turns it on again.
  bool enabled = true;
  for_each_key(entry_text, "[Desktop Entry]", [&](std::string_view key, std::string_view value) {
    if (key == "Hidden" && value == "true") enabled = false;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") enabled = false;
  });
  return enabled;
}

bool default_handler_named(std::string_view mimeapps_text, std::string_view mime_type, std::string_view entry_name) {
  // Stays false when the type has no line. Of the value a.desktop;b.desktop only a.desktop is
  // compared.
  bool named = false;
  for_each_key(mimeapps_text, "[Default Applications]", [&](std::string_view key, std::string_view value) {
    // The last line for a type is the one readers keep.
    if (key == mime_type) named = trim(value.substr(0, value.find(';'))) == entry_name;
  });
  return named;
}

}  // namespace quorvel::platform::linux_desktop

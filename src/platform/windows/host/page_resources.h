#pragma once
// The panel page as built into quorvel.exe: its four files, its content security policy and
// the program's icon, embedded as resources (quorvel.rc) so nothing outside the executable
// can change the page.

#include <optional>
#include <string_view>

namespace quorvel::platform::windows {

struct PageFile {
  std::string_view content_type;
  std::string_view bytes;
};

// "/" and "/index.html", "/panel.css", "/panel.js", "/auth-client.js"; nullopt for any
// other path, or when the executable carries no page.
std::optional<PageFile> find_page_file(std::string_view path);

// The policy sent with every page file, without its trailing line break; empty when the
// executable carries none.
std::string_view content_security_policy();

}  // namespace quorvel::platform::windows

#pragma once
// The panel page as built into the program: its four files and its content security
// policy, embedded at build time so that nothing outside the binary can change the page.

#include <optional>
#include <string_view>

namespace quorvel::platform::linux_desktop {

struct PageFile {
  std::string_view content_type;
  std::string_view bytes;
};

// "/" and "/index.html", "/panel.css", "/panel.js", "/auth-client.js" (the auth client,
// which panel.js loads on first use); nullopt for any other path.
std::optional<PageFile> find_page_file(std::string_view path);

// The policy sent with every page file, without its trailing line feed.
std::string_view content_security_policy();

// The program's icon as PNG (128 × 128).
std::string_view program_icon_png();

}  // namespace quorvel::platform::linux_desktop

#include "app/sign_in_link.h"

#include "common/build_config.h"
#include "common/url.h"

namespace quorvel::app {

std::optional<std::string> sign_in_link(std::string_view text) {
  auto url = url::parse(text);
  if (!url) return std::nullopt;
  // The host as written: "AUTH", "%61uth" and the empty host of "quorvel:///auth/callback"
  // are not ours.
  if (url->scheme != build::kScheme || url->host != "auth") return std::nullopt;
  std::string_view path = url->path;
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (path != "/callback") return std::nullopt;
  return std::move(url->href);
}

std::vector<std::string> sign_in_links(const std::vector<std::string>& arguments) {
  std::vector<std::string> links;
  for (const std::string& argument : arguments) {
    if (auto link = sign_in_link(argument)) links.push_back(std::move(*link));
  }
  return links;
}

}  // namespace quorvel::app

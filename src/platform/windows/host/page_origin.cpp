#include "platform/windows/host/page_origin.h"

namespace quorvel::platform::windows {

std::optional<std::string> page_path(std::string_view uri) {
  if (!uri.starts_with(kPageOrigin)) return std::nullopt;
  std::string_view rest = uri.substr(kPageOrigin.size());
  if (const auto end = rest.find_first_of("?#"); end != std::string_view::npos) rest = rest.substr(0, end);
  // Escaped dots or slashes would be decoded later by someone else: refuse every '%'.
  if (rest.starts_with('/') || rest.find("..") != std::string_view::npos || rest.find("//") != std::string_view::npos ||
      rest.find('\\') != std::string_view::npos || rest.find('%') != std::string_view::npos) {
    return std::nullopt;
  }
  return "/" + std::string(rest);
}

}  // namespace quorvel::platform::windows

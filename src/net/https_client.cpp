/*
 * Finds response headers by a linear scan, handing back a copy of the first match, and words the
 * error for oversized bodies.
 */
#include "net/https_client.h"

#include "common/ascii.h"

namespace quorvel::net {

std::optional<std::string> Response::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (ascii::equal_ignoring_case(key, name)) return value;
  }
  return std::nullopt;
}

std::string body_too_large_message(std::uint64_t limit) {
  return "The response is larger than the limit of " + std::to_string(limit) + " bytes";
}

}  // namespace quorvel::net

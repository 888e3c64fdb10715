/*
 * Matches a header name, ignoring case, against a list of whole names and two prefixes.
 */
#include "http_route/forbidden_headers.h"

#include "common/ascii.h"

namespace quorvel::http_route {

bool is_forbidden_request_header(std::string_view name) {
  for (const std::string_view forbidden : {"Host", "Content-Length", "Transfer-Encoding", "Connection", "Upgrade",
                                           "Expect", "Keep-Alive", "TE", "Trailer"}) {
    if (ascii::equal_ignoring_case(name, forbidden)) return true;
  }
  for (const std::string_view prefix : {"Proxy-", "Sec-"}) {
    // "sec-fetch-mode" is refused for its first four letters, while "Secret" passes because "Secr"
    // is not "Sec-".
    if (name.size() >= prefix.size() && ascii::equal_ignoring_case(name.substr(0, prefix.size()), prefix)) return true;
  }
  return false;
}

}  // namespace quorvel::http_route

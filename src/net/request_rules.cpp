/*
 * Checks requests before anything is sent and compares URLs by origin. The checks only accept or
 * refuse; they never repair a value.
 */
#include "net/request_rules.h"

#include "common/ascii.h"

namespace quorvel::net {
namespace {

bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Empty text is no token, so an empty method or header name is refused.
bool is_token(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_token_char(c)) return false;
  }
  return true;
}

}  // namespace

bool same_origin(const UrlParts& a, const UrlParts& b) {
  return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

bool is_loopback_host(std::string_view host) {
  return host == "127.0.0.1" || host == "[::1]" || ascii::equal_ignoring_case(host, "localhost");
}

Status check_request(const Request& request) {
  if (!is_token(request.method)) return fail("The request method is not valid");
  // These are sent without a body, so one given would be lost without a word.
  if (!request.body.empty() && (request.method == "GET" || request.method == "HEAD")) {
    return fail(kBodyWithoutMethodMessage);
  }
  for (const auto& [name, value] : request.headers) {
    if (!is_token(name)) return fail("The header name \"" + name + "\" is not valid");
    for (char c : value) {
      // A line break would end the header early and let the rest pass as another header.
      if (c == '\r' || c == '\n' || c == '\0') return fail("The value of the header " + name + " is not valid");
    }
  }
  return Status::success();
}

}  // namespace quorvel::net

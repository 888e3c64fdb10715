#pragma once
// Pure rules of the HTTPS client: which URLs and requests it accepts, and what counts as
// one origin. No network here.

#include <string>
#include <string_view>

#include "common/result.h"
#include "net/https_client.h"

namespace quorvel::net {

struct UrlParts {
  std::string text;    // the URL as libcurl normalised it
  std::string scheme;  // "https", or "http" where plain http is allowed
  std::string host;    // lower case; IPv6 addresses in brackets
  std::string port;    // explicit or the scheme's default
};

// Parses an absolute URL; only https passes (kHttpsOnlyMessage), other failures carry the
// URL parser's text. With `plain_http_to_loopback` (dev builds, for the stand-in service)
// http passes too, for loopback hosts only.
Result<UrlParts> parse_https_url(std::string_view url, bool plain_http_to_loopback = false);

// Scheme, host and port equal.
bool same_origin(const UrlParts& a, const UrlParts& b);

// 127.0.0.1, [::1] and localhost: the only hosts a test certificate authority may vouch for.
bool is_loopback_host(std::string_view host);

// The method is an HTTP token; header names are tokens and values hold no line break or
// NUL, so nothing the caller passes can add a header or a request of its own. GET and HEAD
// carry no body (kBodyWithoutMethodMessage).
Status check_request(const Request& request);

}  // namespace quorvel::net

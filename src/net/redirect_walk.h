#pragma once
// The part of an exchange every HTTPS client shares: the request checked, then hop after
// hop until an answer that is not a followed redirect. A client supplies one hop (one
// request, one answer, no redirect followed); this walk owns the rules between hops: https
// only, the hop limit, allow_redirect, 301/302 after POST and 303 to GET, credentials
// dropped across origins, the overall time-out and the stop token.

#include <functional>
#include <string>

#include "common/result.h"
#include "net/https_client.h"
#include "net/request_rules.h"

namespace quorvel::net {

struct Hop {
  std::string method;
  UrlParts url;
  Headers headers;
  std::string body;
  long remaining_ms = 0;  // of the overall limit; 0: none
};

struct HopAnswer {
  long status = 0;
  // Where a redirect answer points (absolute, or as the server wrote it for clients that
  // resolve it with resolve_location), empty when it names nowhere.
  std::string location;
  Response response;  // url is filled by the walk
};

using HopRunner = std::function<Result<HopAnswer>(const Hop& hop)>;

Result<Response> walk_redirects(const ClientOptions& options, const Request& request, const HopRunner& run_hop);

// "The request took longer than 60 s".
std::string overall_timeout_text(long total_timeout_ms);
// "60 s", or "1500 ms" when not whole seconds.
std::string duration_text(long ms);

bool is_redirect_status(long status);
bool is_success_status(long status);

// A Location header resolved against the URL that answered (RFC 3986 reference
// resolution; dot segments are left to parse_https_url).
std::string resolve_location(const std::string& base, const std::string& location);

// The headers a request must not carry to another origin; "apikey" is how the sign-in
// backend takes its key.
bool is_credential_header(std::string_view name);

}  // namespace quorvel::net

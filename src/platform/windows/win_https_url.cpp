// parse_https_url of the Windows build, on url::parse: the WinHTTP client connects to the
// host, port and path read here, so what was checked is what is reached.
#include "common/url.h"
#include "common/url_reader.h"
#include "net/request_rules.h"

namespace quorvel::net {

inline constexpr char kCredentialsInUrl[] = "Addresses with a user name or password are not fetched";

Result<UrlParts> parse_https_url(std::string_view url, bool plain_http_to_loopback) {
  // Taken exactly as given: no space, control or line break anywhere (browsers would drop
  // some of them; a request address must not need that).
  for (char c : url) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return fail(url::kMalformedUrl);
  }
  auto parsed = url::parse(url);
  if (!parsed) return fail(parsed.error());
  const std::string& scheme = parsed->scheme;
  if (scheme != "https" && !(plain_http_to_loopback && scheme == "http")) return fail(kHttpsOnlyMessage);
  if (scheme == "http" && !is_loopback_host(parsed->host)) return fail(kHttpsOnlyMessage);
  // WinHTTP would not send them the way libcurl does; refusing is plainer than dropping.
  if (parsed->has_credentials) return fail(kCredentialsInUrl);
  std::string port = parsed->port.value_or(scheme == "https" ? "443" : "80");
  return UrlParts{std::move(parsed->href), scheme, std::move(parsed->host), std::move(port)};
}

}  // namespace quorvel::net

#include "about/external_link.h"

#include <optional>

#include "common/ascii.h"
#include "common/url.h"
#include "net/request_rules.h"

namespace quorvel::about {
namespace {

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The lower-cased scheme `url` starts with (letter, then letters, digits, '+', '-' or '.',
// then ':'), or nullopt when it starts with none.
std::optional<std::string> leading_scheme(std::string_view url) {
  while (!url.empty() && static_cast<unsigned char>(url.front()) <= 0x20) url.remove_prefix(1);
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_ascii_alpha(url[0])) return std::nullopt;
  std::string scheme;
  for (char c : url.substr(0, colon)) {
    const bool allowed = is_ascii_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!allowed) return std::nullopt;
    scheme += ascii::to_lower(c);
  }
  return scheme;
}

}  // namespace

Result<std::string> normalise_https_link(std::string_view text, bool plain_http_to_loopback) {
  auto parsed = url::parse(text);
  if (!parsed) {
    // libcurl insists on "//" after every scheme and has its own file: rules; links like
    // mailto:, javascript: or file:/C:/ are well-formed all the same and get the https
    // refusal, not a parse error.
    const auto scheme = leading_scheme(text);
    if (parsed.error() != url::kUrlHasNul && scheme && *scheme != "https") {
      return fail(std::string(kOnlyHttpsMessage));
    }
    return fail(parsed.error());
  }
  const bool loopback_http =
      plain_http_to_loopback && parsed->scheme == "http" && net::is_loopback_host(parsed->host);
  if (parsed->scheme != "https" && !loopback_http) return fail(std::string(kOnlyHttpsMessage));
  // A user name or password in a link is a classic disguise (https://bank.example@evil.example).
  if (parsed->has_credentials) return fail(std::string(kCredentialsMessage));
  return std::move(parsed->href);
}

Status open_external(platform::System& system, std::string_view url, bool plain_http_to_loopback) {
  auto link = normalise_https_link(url, plain_http_to_loopback);
  if (!link) return fail(link.error());
  return system.open_url(*link);
}

}  // namespace quorvel::about

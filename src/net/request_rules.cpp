#include "net/request_rules.h"

#include <curl/curl.h>

#include <memory>

#include "common/ascii.h"

namespace quorvel::net {
namespace {

struct UrlHandleDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

Result<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* raw = nullptr;
  if (const CURLUcode code = curl_url_get(url, part, &raw, flags)) return fail(curl_url_strerror(code));
  std::string text(raw);
  curl_free(raw);
  return text;
}

bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_token_char(c)) return false;
  }
  return true;
}

}  // namespace

Result<UrlParts> parse_https_url(std::string_view url, bool plain_http_to_loopback) {
  UrlHandle handle(curl_url());
  if (!handle) return fail(curl_url_strerror(CURLUE_OUT_OF_MEMORY));
  const std::string text(url);
  if (const CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME)) {
    return fail(curl_url_strerror(code));
  }
  auto scheme = url_part(handle.get(), CURLUPART_SCHEME);
  if (!scheme) return fail(scheme.error());
  if (*scheme != "https" && !(plain_http_to_loopback && *scheme == "http")) return fail(kHttpsOnlyMessage);
  auto host = url_part(handle.get(), CURLUPART_HOST);
  if (!host) return fail(host.error());
  std::string lowered_host = ascii::lowered(*host);
  if (*scheme == "http" && !is_loopback_host(lowered_host)) return fail(kHttpsOnlyMessage);
  auto port = url_part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!port) return fail(port.error());
  auto normalised = url_part(handle.get(), CURLUPART_URL);
  if (!normalised) return fail(normalised.error());
  return UrlParts{std::move(*normalised), std::move(*scheme), std::move(lowered_host), std::move(*port)};
}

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
      if (c == '\r' || c == '\n' || c == '\0') return fail("The value of the header " + name + " is not valid");
    }
  }
  return Status::success();
}

}  // namespace quorvel::net

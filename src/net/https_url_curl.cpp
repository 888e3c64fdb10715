// parse_https_url on libcurl's URL parser, the one the libcurl client connects by.
#include <string>

#include "common/ascii.h"
#include "common/curl_library.h"
#include "net/request_rules.h"

namespace quorvel::net {
namespace {

// libcurl allocates the string behind raw and leaves freeing it to the caller, so it goes into
// curl::Text before the copy is made.
Result<std::string> url_part(const curl::Library& curl, CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* raw = nullptr;
  if (const CURLUcode code = curl.url_get(url, part, &raw, flags)) return fail(curl.url_strerror(code));
  const curl::Text text(raw);
  return std::string(text.get());
}

}  // namespace

Result<UrlParts> parse_https_url(std::string_view url, bool plain_http_to_loopback) {
  auto loaded = curl::library();
  if (!loaded) return fail(loaded.error());
  const curl::Library& curl = **loaded;
  curl::UrlHandle handle(curl.url());
  if (!handle) return fail(curl.url_strerror(CURLUE_OUT_OF_MEMORY));
  const std::string text(url);
  // The flag lets the parser accept schemes libcurl cannot speak, so such a URL reaches the scheme
  // check below and fails with kHttpsOnlyMessage, a text walk_redirects compares against.
  if (const CURLUcode code = curl.url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME)) {
    return fail(curl.url_strerror(code));
  }
  auto scheme = url_part(curl, handle.get(), CURLUPART_SCHEME);
  if (!scheme) return fail(scheme.error());
  if (*scheme != "https" && !(plain_http_to_loopback && *scheme == "http")) return fail(kHttpsOnlyMessage);
  auto host = url_part(curl, handle.get(), CURLUPART_HOST);
  if (!host) return fail(host.error());
  std::string lowered_host = ascii::lowered(*host);
  if (*scheme == "http" && !is_loopback_host(lowered_host)) return fail(kHttpsOnlyMessage);
  auto port = url_part(curl, handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!port) return fail(port.error());
  auto normalised = url_part(curl, handle.get(), CURLUPART_URL);
  if (!normalised) return fail(normalised.error());
  return UrlParts{std::move(*normalised), std::move(*scheme), std::move(lowered_host), std::move(*port)};
}

}  // namespace quorvel::net

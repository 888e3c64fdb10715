#include "common/url.h"

#include <idn2.h>

#include <memory>

#include "common/ascii.h"
#include "common/curl_library.h"
#include "common/url_text.h"

namespace quorvel::url {
using text::Component;
using text::assemble_href;
using text::is_special;
using text::percent_encode;
using text::strip_like_a_browser;
using text::written_authority;
using text::written_host;

namespace {

// Any scheme parses; spaces and non-ASCII bytes are let through to be percent-encoded
// below, as the URL standard does it ("%20" in a query too, never "+").
constexpr unsigned kParseFlags = CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE;

// A part of the URL, nullopt when it is absent; `failure` set for any other error.
std::optional<std::string> get_part(const curl::Library& curl, CURLU* handle, CURLUPart part, unsigned flags,
                                    std::optional<std::string>& failure) {
  char* raw = nullptr;
  const CURLUcode code = curl.url_get(handle, part, &raw, flags);
  const curl::Text text(raw);
  if (code == CURLUE_OK) return std::string(text.get());
  const bool absent = code == CURLUE_NO_USER || code == CURLUE_NO_PASSWORD ||
                      code == CURLUE_NO_PORT || code == CURLUE_NO_QUERY ||
                      code == CURLUE_NO_FRAGMENT || code == CURLUE_NO_HOST;
  if (!absent && !failure) failure = curl.url_strerror(code);
  return std::nullopt;
}

}  // namespace

Result<std::string> ascii_host(std::string_view host) {
  if (auto plain = text::plain_ascii_host(host)) return std::move(*plain);
  // Browsers' mapping: lower case, compatibility forms folded, non-transitional rules.
  char* converted = nullptr;
  const std::string text(host);
  const int code = idn2_to_ascii_8z(text.c_str(), &converted, IDN2_NONTRANSITIONAL);
  const std::unique_ptr<char, decltype(&idn2_free)> owned(converted, &idn2_free);
  if (code != IDN2_OK) return fail(std::string("Bad hostname: ") + idn2_strerror(code));
  return ascii::lowered(owned.get());
}

Result<Url> parse(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return fail(kUrlHasNul);
  const std::string stripped = strip_like_a_browser(text);
  // An opaque host is taken as written: libcurl would percent-decode it ("%61uth" is not
  // "auth"), and it reads "x:///auth/p" as host "auth" where the URL has an empty host and
  // the path "/auth/p"; a stand-in host lets libcurl parse the rest.
  const auto authority = written_authority(stripped);
  std::optional<std::string> opaque_host;
  std::string parsed_text = stripped;
  if (authority) {
    const std::string scheme = ascii::lowered(std::string_view(stripped).substr(0, stripped.find(':')));
    if (!is_special(scheme)) {
      opaque_host = std::string(written_host(*authority));
      if (authority->empty()) parsed_text.insert(stripped.find(':') + 3, "empty.invalid");
    }
  }
  auto loaded = curl::library();
  if (!loaded) return fail(loaded.error());
  const curl::Library& curl = **loaded;
  curl::UrlHandle handle(curl.url());
  if (!handle) return fail(curl.url_strerror(CURLUE_OUT_OF_MEMORY));
  if (const CURLUcode code = curl.url_set(handle.get(), CURLUPART_URL, parsed_text.c_str(), kParseFlags)) {
    return fail(curl.url_strerror(code));
  }

  std::optional<std::string> failure;
  Url url;
  url.scheme = get_part(curl, handle.get(), CURLUPART_SCHEME, 0, failure).value_or("");
  const auto user = get_part(curl, handle.get(), CURLUPART_USER, 0, failure);
  const auto password = get_part(curl, handle.get(), CURLUPART_PASSWORD, 0, failure);
  const auto host = get_part(curl, handle.get(), CURLUPART_HOST, 0, failure);
  url.port = get_part(curl, handle.get(), CURLUPART_PORT, CURLU_NO_DEFAULT_PORT, failure);
  const auto path = get_part(curl, handle.get(), CURLUPART_PATH, 0, failure);
  const auto query = get_part(curl, handle.get(), CURLUPART_QUERY, 0, failure);
  const auto fragment = get_part(curl, handle.get(), CURLUPART_FRAGMENT, 0, failure);
  if (failure) return fail(*failure);
  url.has_credentials = (user && !user->empty()) || (password && !password->empty());

  if (opaque_host) {
    url.host = percent_encode(*opaque_host, Component::Host);
  } else if (host) {
    auto converted = ascii_host(*host);
    if (!converted) return fail(converted.error());
    url.host = std::move(*converted);
  }
  url.path = percent_encode(path.value_or(""), Component::Path);
  if (query) url.query = percent_encode(*query, Component::Query);
  if (fragment) url.fragment = percent_encode(*fragment, Component::Fragment);

  // Reassembled from the normalised parts: credentials stay only as given.
  url.href = assemble_href(url, user, password, host || opaque_host);
  return url;
}

}  // namespace quorvel::url

#include "about/external_link.h"

#include <curl/curl.h>

#include <memory>
#include <optional>

#include "common/ascii.h"

namespace quorvel::about {
namespace {

struct UrlHandleDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

// Any scheme parses (the https check follows); characters a URL may not hold raw, such as
// spaces in the path and non-ASCII text, are percent-encoded.
constexpr unsigned kParseFlags = CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE;

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// What browsers do before parsing: drop leading and trailing controls and spaces, and
// every tab and line break inside.
std::string strip_like_a_browser(std::string_view url) {
  while (!url.empty() && static_cast<unsigned char>(url.front()) <= 0x20) url.remove_prefix(1);
  while (!url.empty() && static_cast<unsigned char>(url.back()) <= 0x20) url.remove_suffix(1);
  std::string out;
  out.reserve(url.size());
  for (char c : url) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

// The lower-cased scheme `url` starts with (letter, then letters, digits, '+', '-' or '.',
// then ':'), or nullopt when it starts with none.
std::optional<std::string> leading_scheme(std::string_view url) {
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

Result<std::string> normalise_https_link(std::string_view url) {
  const std::string text = strip_like_a_browser(url);
  UrlHandle handle(curl_url());
  if (!handle) return fail(curl_url_strerror(CURLUE_OUT_OF_MEMORY));

  if (const CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), kParseFlags)) {
    // libcurl insists on "//" after every scheme and has its own file: rules; links like
    // mailto:, javascript: or file:/C:/ are well-formed all the same and get the https
    // refusal, not a parse error.
    const bool stricter_than_browsers = code == CURLUE_BAD_SLASHES || code == CURLUE_BAD_FILE_URL;
    const auto scheme = leading_scheme(text);
    if (stricter_than_browsers && scheme && *scheme != "https") {
      return fail(std::string(kOnlyHttpsMessage));
    }
    return fail(curl_url_strerror(code));
  }

  char* raw = nullptr;
  if (const CURLUcode code = curl_url_get(handle.get(), CURLUPART_SCHEME, &raw, 0)) {
    return fail(curl_url_strerror(code));
  }
  const CurlText scheme(raw);
  if (std::string_view(scheme.get()) != "https") return fail(std::string(kOnlyHttpsMessage));

  // Host names are case-insensitive; browsers show and send them in lower case.
  raw = nullptr;
  if (const CURLUcode code = curl_url_get(handle.get(), CURLUPART_HOST, &raw, 0)) {
    return fail(curl_url_strerror(code));
  }
  const CurlText host(raw);
  std::string lowered_host(host.get());
  for (char& c : lowered_host) c = ascii::to_lower(c);
  if (const CURLUcode code = curl_url_set(handle.get(), CURLUPART_HOST, lowered_host.c_str(), 0)) {
    return fail(curl_url_strerror(code));
  }

  raw = nullptr;
  if (const CURLUcode code = curl_url_get(handle.get(), CURLUPART_URL, &raw, CURLU_NO_DEFAULT_PORT)) {
    return fail(curl_url_strerror(code));
  }
  const CurlText normalised(raw);
  return std::string(normalised.get());
}

Status open_external(platform::System& system, std::string_view url) {
  auto link = normalise_https_link(url);
  if (!link) return fail(link.error());
  return system.open_url(*link);
}

}  // namespace quorvel::about

#include "app/sign_in_link.h"

#include <curl/curl.h>

#include <memory>

#include "app/build_config.h"

namespace quorvel::app {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using UrlText = std::unique_ptr<char, TextDeleter>;

std::optional<std::string> part(CURLU* url, CURLUPart which) {
  char* text = nullptr;
  if (curl_url_get(url, which, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
  return std::string(UrlText(text).get());
}

}  // namespace

std::optional<std::string> sign_in_link(std::string_view url) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed) return std::nullopt;
  // Spaces are taken and written as %20, as a browser's URL parser would.
  std::string text;
  for (const char c : url) {
    if (c == ' ') {
      text += "%20";
    } else {
      text += c;
    }
  }
  const unsigned flags = CURLU_NON_SUPPORT_SCHEME;
  if (curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), flags) != CURLUE_OK) return std::nullopt;
  // The parser lower-cases the scheme but keeps the host as written: "AUTH" is not ours.
  if (part(parsed.get(), CURLUPART_SCHEME) != build::kScheme) return std::nullopt;
  if (part(parsed.get(), CURLUPART_HOST) != "auth") return std::nullopt;
  std::string path = part(parsed.get(), CURLUPART_PATH).value_or("");
  while (!path.empty() && path.back() == '/') path.pop_back();
  if (path != "/callback") return std::nullopt;
  return part(parsed.get(), CURLUPART_URL);
}

std::vector<std::string> sign_in_links(const std::vector<std::string>& arguments) {
  std::vector<std::string> links;
  for (const std::string& argument : arguments) {
    if (auto link = sign_in_link(argument)) links.push_back(std::move(*link));
  }
  return links;
}

}  // namespace quorvel::app

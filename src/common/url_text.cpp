/*
 * Holds the text steps on both sides of URL parsing: cleaning the input before it, encoding the
 * components and joining them into href after it. The functions keep no state and can be used
 * singly, but they expect input in the right form, such as stripped text or a lower-case scheme.
 * The views returned by written_authority and written_host point into the caller's text.
 */
#include "common/url_text.h"

#include "common/ascii.h"

namespace quorvel::url::text {
namespace {

// The characters the URL standard percent-encodes in each component besides controls,
// spaces and non-ASCII bytes.
bool must_encode(Component component, char c) {
  // '%' is in none of these sets, so escapes already in the text stay as they are and encoding
  // twice changes nothing.
  switch (component) {
    case Component::Host: return false;
    case Component::Path:
      return c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}';
    case Component::Query: return c == '"' || c == '<' || c == '>' || c == '\'';
    case Component::Fragment: return c == '"' || c == '<' || c == '>' || c == '`';
  }
  return false;
}

}  // namespace

// Spaces inside the text stay, while "ht\ntp" is joined to "http".
std::string strip_like_a_browser(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

// Works byte by byte, so a character outside ASCII gives several escapes: the UTF-8 bytes C3 A9
// become "%C3%A9".
std::string percent_encode(std::string_view text, Component component) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x21 || byte >= 0x7F || must_encode(component, c)) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

// The comparison is exact, so the scheme must be lower case already.
bool is_special(std::string_view scheme) {
  for (const std::string_view special : {"ftp", "file", "http", "https", "ws", "wss"}) {
    if (scheme == special) return true;
  }
  return false;
}

std::optional<std::string_view> written_authority(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || text.substr(colon + 1, 2) != "//") return std::nullopt;
  const std::string_view rest = text.substr(colon + 3);
  return rest.substr(0, rest.find_first_of("/?#"));
}

std::string_view written_host(std::string_view authority) {
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  // Without a ']' find gives npos, and npos + 1 wraps to 0, so the host is empty.
  if (!authority.empty() && authority.front() == '[') return authority.substr(0, authority.find(']') + 1);
  return authority.substr(0, authority.find(':'));
}

std::optional<std::string> plain_ascii_host(std::string_view host) {
  if (host.empty() || host.front() == '[') return std::string(host);
  for (char c : host) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  }
  return ascii::lowered(host);
}

// A password is written only after a non-empty user name. Query and fragment are tested for
// presence, not content, so an empty query still gives its '?'.
std::string assemble_href(const Url& url, const std::optional<std::string>& user,
                          const std::optional<std::string>& password, bool has_authority) {
  std::string href = url.scheme + ":";
  if (has_authority) {
    href += "//";
    if (user && !user->empty()) {
      href += *user;
      if (password && !password->empty()) href += ":" + *password;
      href += "@";
    }
    href += url.host;
    if (url.port) href += ":" + *url.port;
  }
  href += url.path;
  if (url.query) href += "?" + *url.query;
  if (url.fragment) href += "#" + *url.fragment;
  return href;
}

}  // namespace quorvel::url::text

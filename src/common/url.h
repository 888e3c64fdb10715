#pragma once
// URL parsing and normalisation shared by every part that takes a URL from outside (links
// the page asks to open, sign-in links handed to the program). libcurl's URL parser does
// the parsing; libidn2 turns international host names into their ASCII (punycode) form;
// what libcurl leaves raw is percent-encoded with the URL standard's encode sets.

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quorvel::url {

struct Url {
  std::string href;  // the whole normalised URL
  std::string scheme;  // lower case
  // For http, https, ws, wss, ftp and file: lower case, ASCII (punycode), percent-escapes
  // decoded. For any other scheme the host is opaque, as browsers keep it: exactly as
  // written (letter case and percent-escapes kept; bytes outside ASCII percent-encoded).
  // Empty when the URL has none or an empty one ("quorvel:///auth/callback" has an empty
  // host and the path "/auth/callback").
  std::string host;
  std::optional<std::string> port;  // only when not the scheme's default
  std::string path;                 // percent-encoded, dot segments resolved
  std::optional<std::string> query;     // without '?', percent-encoded
  std::optional<std::string> fragment;  // without '#', percent-encoded
  bool has_credentials = false;         // a non-empty user name or password
};

inline constexpr char kUrlHasNul[] = "the URL holds a NUL character";

// Parses `text` as an absolute URL: leading and trailing controls and spaces and every tab
// and line break dropped first, as browsers do; a NUL anywhere refused (kUrlHasNul) rather
// than letting the text end there. Fails with the parser's error text.
Result<Url> parse(std::string_view text);

// The ASCII form of a host name (lower case; international labels as punycode), or the
// conversion's error text.
Result<std::string> ascii_host(std::string_view host);

}  // namespace quorvel::url

#pragma once
// Opening links in the user's browser: https only, so no file, folder or program can be
// started through it.

#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/api/system.h"

namespace quorvel::about {

inline constexpr std::string_view kOnlyHttpsMessage = "Only https links open from quorvel";
inline constexpr std::string_view kCredentialsMessage =
    "Links with a user name or password do not open from quorvel";

// Parses `url` with url::parse (scheme and host lower-cased, international hosts as
// punycode, default port and dot segments dropped, unsafe characters percent-encoded) and
// answers its normalised text; or the URL parser's error text (a NUL anywhere included);
// kOnlyHttpsMessage for any scheme but https; kCredentialsMessage for a user name or
// password in the link. With `plain_http_to_loopback` (dev builds, whose stand-in web
// service signs in on http://127.0.0.1) http links to loopback hosts pass as well.
Result<std::string> normalise_https_link(std::string_view url, bool plain_http_to_loopback = false);

// Checks `url` as above before any system call, then hands the normalised text to the
// browser; the system's failure text is passed on unchanged.
Status open_external(platform::System& system, std::string_view url, bool plain_http_to_loopback = false);

}  // namespace quorvel::about

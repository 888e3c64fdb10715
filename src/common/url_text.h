#pragma once
// The text rules every URL parser of the program shares (common/url.cpp on libcurl,
// common/url_reader.cpp in portable code): what browsers drop before parsing, the URL
// standard's percent-encode sets, and the normal form put back together from its parts.

#include <optional>
#include <string>
#include <string_view>

#include "common/url.h"

namespace quorvel::url::text {

// Leading and trailing controls and spaces dropped, and every tab and line break.
std::string strip_like_a_browser(std::string_view text);

enum class Component { Host, Path, Query, Fragment };

// Controls, spaces, bytes outside ASCII and the component's own set as %XX.
std::string percent_encode(std::string_view text, Component component);

// ftp, file, http, https, ws and wss; every other scheme has an opaque host.
bool is_special(std::string_view scheme);

// What stands between "scheme://" and the path in `text` (already stripped), or nullopt
// when the URL has no "//" after its scheme.
std::optional<std::string_view> written_authority(std::string_view text);

// The host inside an authority, without user information and port.
std::string_view written_host(std::string_view authority);

// The ASCII form of a host that needs no international conversion: none, an IPv6
// address, or ASCII (lower-cased); nullopt when the host holds other characters.
std::optional<std::string> plain_ascii_host(std::string_view host);

// url.href from the other fields: credentials only as given, the authority only when the
// URL has one.
std::string assemble_href(const Url& url, const std::optional<std::string>& user,
                          const std::optional<std::string>& password, bool has_authority);

}  // namespace quorvel::url::text

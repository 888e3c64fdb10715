#pragma once
// The URL grammar of url::parse in portable code, for builds without libcurl's URL
// parser (Windows). It applies the same rules, never looser: what it accepts it
// normalises exactly as url::parse does on Linux (tests/common/url_reader_test.cpp
// compares the two there), and it refuses a few rare forms that parser takes (IPv6 zone
// ids). International host names go through the converter it is given (url::ascii_host
// of the build).

#include <string>
#include <string_view>

#include "common/result.h"
#include "common/url.h"

namespace quorvel::url {

using AsciiHostConverter = Result<std::string> (*)(std::string_view host);

Result<Url> read_url(std::string_view text, AsciiHostConverter ascii_host);

// The parser's error texts, worded as on Linux.
inline constexpr char kMalformedUrl[] = "Malformed input to a URL function";
inline constexpr char kBadPort[] = "Port number was not a decimal number between 0 and 65535";
inline constexpr char kNoHost[] = "No host part in the URL";
inline constexpr char kBadFileUrl[] = "Bad file:// URL";
inline constexpr char kBadHostname[] = "Bad hostname";
inline constexpr char kBadIpv6[] = "Bad IPv6 address";
inline constexpr char kBadScheme[] = "Bad scheme";
inline constexpr char kBadSlashes[] = "Unsupported number of slashes following scheme";

}  // namespace quorvel::url

/*
 * Turns the text of an absolute URL into a Url by cutting it up from the left, without a URL
 * library. read_url drives it: it cleans the text, takes off scheme, slashes and authority, splits
 * the remainder into path, query and fragment, and last has text::assemble_href build href from
 * the finished fields. The helpers above it each handle one piece, and a refused piece ends the
 * whole parse with an error text. Nothing is kept between calls; host names of special schemes
 * also pass through the converter the caller supplies.
 */
#include "common/url_reader.h"

#include <array>
#include <cstdint>
#include <optional>

#include "common/ascii.h"
#include "common/url_text.h"

namespace quorvel::url {
namespace {

using text::Component;

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for anything but a hex digit, so callers must test the sign; ipv4_part also compares
// the value with its base.
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "scheme:" at the start, as the Linux parser reads it: a letter, then letters, digits,
// '+', '-' or '.', at most 40 in all.
std::optional<std::size_t> scheme_length(std::string_view text) {
  if (text.empty() || !is_alpha(text[0])) return std::nullopt;
  std::size_t length = 1;
  while (length < text.size() &&
         (is_alpha(text[length]) || is_digit(text[length]) || text[length] == '+' || text[length] == '-' ||
          text[length] == '.')) {
    ++length;
  }
  if (length > 40 || length >= text.size() || text[length] != ':') return std::nullopt;
  return length;
}

// Percent-escapes decoded; a decoded control character refuses the host.
std::optional<std::string> decoded_host(std::string_view host) {
  std::string out;
  for (std::size_t i = 0; i < host.size(); ++i) {
    char c = host[i];
    // An escape needs two hex digits after the '%'; "%61" gives 6 * 16 + 1 = 97, the letter 'a'.
    // An incomplete escape stays as it stands, and is_host_name then refuses the host for its '%'.
    if (c == '%' && i + 2 < host.size() && hex_value(host[i + 1]) >= 0 && hex_value(host[i + 2]) >= 0) {
      c = static_cast<char>(hex_value(host[i + 1]) * 16 + hex_value(host[i + 2]));
      // Skipping both digits keeps the result from being decoded twice: "%2561" becomes "%61",
      // which is_host_name refuses.
      i += 2;
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    }
    out += c;
  }
  return out;
}

// Characters no host name holds (after decoding).
bool is_host_name(std::string_view host) {
  constexpr std::string_view kForbidden = " \r\n\t/:#?!@{}[]\\$'\"^`*<>=;,+&()%";
  for (char c : host) {
    // Bytes from 0x80 up pass, so international names can reach the converter. Without the cast
    // they would be negative where char is signed and count as controls.
    if (kForbidden.find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return false;
    }
  }
  return true;
}

// One number of a numeric IPv4 host the C way: "0x" hexadecimal, a leading 0 octal, else
// decimal; nullopt when the text is no such number (then the host is a name).
std::optional<std::uint64_t> ipv4_part(std::string_view text) {
  if (text.empty() || !is_digit(text[0])) return std::nullopt;
  int base = 10;
  if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
    if (text.empty()) return std::nullopt;  // "0x" alone is a name
  } else if (text[0] == '0') {
    // A single "0" comes here too and gives 0. "010" is 8, while "08" fails on the digit 8, so the
    // host is taken as a name.
    base = 8;
  }
  std::uint64_t value = 0;
  for (char c : text) {
    const int digit = hex_value(c);
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * base + digit;
    // Tested after each digit, so value is at most 0xFFFFFFFF before the next multiplication and
    // can't overflow 64 bits, however long the text is.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return value;
}

// A host of one to four numbers ("127.1", "0x7f000001") in its dotted form; nullopt when
// the host is not written that way.
std::optional<std::string> dotted_ipv4(std::string_view host) {
  std::array<std::uint64_t, 4> parts{};
  std::size_t count = 0;
  while (true) {
    const std::size_t dot = host.find('.');
    // With four numbers stored, the loop gets here only if a dot followed the fourth. So
    // "1.2.3.4." is not numeric, and parts is never written past its end.
    if (count == 4) return std::nullopt;
    const auto part = ipv4_part(host.substr(0, dot));
    if (!part) return std::nullopt;
    parts[count++] = *part;
    if (dot == std::string_view::npos) break;
    host.remove_prefix(dot + 1);
  }
  std::uint64_t address = 0;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (parts[i] > 0xFF) return std::nullopt;
    address |= parts[i] << (24 - 8 * i);
  }
  const std::uint64_t last = parts[count - 1];
  if (last > (0xFFFFFFFFu >> (8 * (count - 1)))) return std::nullopt;
  address |= last;
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

// Strictly four decimal numbers 0-255 without leading zeros, as inside an IPv6 address.
std::optional<std::array<std::uint8_t, 4>> plain_ipv4(std::string_view text) {
  std::array<std::uint8_t, 4> bytes{};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t dot = text.find('.');
    // The first three parts must be followed by a dot and the fourth must not, which fixes their
    // number at four.
    if ((dot == std::string_view::npos) != (i == 3)) return std::nullopt;
    const std::string_view part = text.substr(0, dot);
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return std::nullopt;
    unsigned value = 0;
    for (char c : part) {
      if (!is_digit(c)) return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 255) return std::nullopt;
    bytes[i] = static_cast<std::uint8_t>(value);
    if (dot != std::string_view::npos) text.remove_prefix(dot + 1);
  }
  return bytes;
}

// An IPv6 address (without brackets) as 16 bytes, by the rules of inet_pton.
std::optional<std::array<std::uint8_t, 16>> ipv6_bytes(std::string_view text) {
  std::array<std::uint16_t, 8> groups{};
  int count = 0;
  int gap = -1;  // where "::" stands
  if (text.starts_with("::")) {
    gap = 0;
    text.remove_prefix(2);
  } else if (text.starts_with(":")) {
    return std::nullopt;
  }
  while (!text.empty()) {
    const std::size_t colon = text.find(':');
    const std::string_view piece = text.substr(0, colon);
    if (piece.find('.') != std::string_view::npos) {
      // A dotted tail must be the last piece. It fills two groups, so at most six may stand before
      // it.
      if (colon != std::string_view::npos || count > 6) return std::nullopt;
      const auto v4 = plain_ipv4(piece);
      if (!v4) return std::nullopt;
      groups[count++] = static_cast<std::uint16_t>((*v4)[0] << 8 | (*v4)[1]);
      groups[count++] = static_cast<std::uint16_t>((*v4)[2] << 8 | (*v4)[3]);
      text = {};
      break;
    }
    // An empty piece is a stray ':', such as the third one in ":::". The count test keeps the
    // write below inside groups.
    if (piece.empty() || piece.size() > 4 || count == 8) return std::nullopt;
    unsigned value = 0;
    for (char c : piece) {
      const int digit = hex_value(c);
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    groups[count++] = static_cast<std::uint16_t>(value);
    if (colon == std::string_view::npos) {
      text = {};
    } else if (text.substr(colon).starts_with("::")) {
      if (gap >= 0) return std::nullopt;
      // groups holds only the written groups; gap is the index of the first one after the "::".
      gap = count;
      text.remove_prefix(colon + 2);
    } else {
      text.remove_prefix(colon + 1);
      if (text.empty()) return std::nullopt;  // a trailing single ':'
    }
  }
  // Without "::" all eight groups must be written; with it at most seven, so it stands for at
  // least one zero group.
  if (gap < 0 ? count != 8 : count > 7) return std::nullopt;
  std::array<std::uint16_t, 8> full{};
  for (int i = 0; i < gap; ++i) full[i] = groups[i];
  // Groups before the gap stay in front, those after it move to the end, and zeros remain between.
  // "1::2:3" has count 3 and gap 1, so tail is 2 and the groups 2 and 3 land at indexes 6 and 7.
  const int tail = gap < 0 ? 0 : count - gap;
  for (int i = 0; i < (gap < 0 ? count : tail); ++i) {
    full[gap < 0 ? i : 8 - tail + i] = groups[gap < 0 ? i : gap + i];
  }
  std::array<std::uint8_t, 16> bytes{};
  for (int i = 0; i < 8; ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(full[i] >> 8);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(full[i] & 0xFF);
  }
  return bytes;
}

// The text form inet_ntop gives: lower-case hexadecimal, the longest run of two or more
// zero groups as "::", an IPv4-mapped or -compatible tail in dotted form.
std::string ipv6_text(const std::array<std::uint8_t, 16>& bytes) {
  std::array<unsigned, 8> groups{};
  for (int i = 0; i < 8; ++i) groups[i] = static_cast<unsigned>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
  int best = -1, best_length = 0;
  for (int i = 0; i < 8;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && groups[j] == 0) ++j;
    // The strict comparison keeps the first of two equally long runs.
    if (j - i > best_length) {
      best = i;
      best_length = j - i;
    }
    i = j;
  }
  if (best_length < 2) best = -1;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 8; ++i) {
    if (best >= 0 && i >= best && i < best + best_length) {
      // The run gives one ':' here, and the separator of the next group completes the "::". A run
      // that reaches the last group has no next one, so the line after the loop adds the second
      // ':'.
      if (i == best) out += ':';
      continue;
    }
    if (i != 0) out += ':';
    // An IPv4-mapped (::ffff:a.b.c.d) or -compatible (::a.b.c.d) address.
    if (i == 6 && best == 0 && (best_length == 6 || (best_length == 5 && groups[5] == 0xFFFF))) {
      // The last four bytes are written in decimal. "::1" doesn't get here, because its zero run
      // is seven groups long.
      out += std::to_string(bytes[12]) + "." + std::to_string(bytes[13]) + "." + std::to_string(bytes[14]) + "." +
             std::to_string(bytes[15]);
      return out;
    }
    const unsigned g = groups[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (g >> shift) & 0xF;
      // Leading zeros are skipped, but the lowest digit is written regardless, so a zero group
      // outside the run gives "0".
      if (digit != 0 || started || shift == 0) {
        out += kHex[digit];
        started = true;
      }
    }
  }
  if (best >= 0 && best + best_length == 8) out += ':';
  return out;
}

// "[address]" checked and in its normal form (kept as written when that is shorter).
Result<std::string> bracketed_ipv6(std::string_view host) {
  // The shortest address is "[::]", four characters. The caller has already seen the opening
  // bracket.
  if (host.size() < 4 || host.back() != ']') return fail(kBadIpv6);
  const std::string_view inside = host.substr(1, host.size() - 2);
  for (char c : inside) {
    if (hex_value(c) < 0 && c != ':' && c != '.') return fail(kBadIpv6);  // zone ids included
  }
  const auto bytes = ipv6_bytes(inside);
  if (!bytes) return fail(kBadIpv6);
  const std::string normal = ipv6_text(*bytes);
  // At equal length the written text stays as well, letter case included: "::AB" is not replaced
  // by "::ab".
  return "[" + (normal.size() < inside.size() ? normal : std::string(inside)) + "]";
}

// Dot segments removed as RFC 3986 section 5.2.4 says.
std::string without_dot_segments(std::string_view path) {
  std::string out;
  while (!path.empty()) {
    // This case and the next concern relative paths; read_url passes only paths that start with
    // '/'.
    if (path.starts_with("../")) {
      path.remove_prefix(3);
    } else if (path.starts_with("./")) {
      path.remove_prefix(2);
    } else if (path.starts_with("/./")) {
      path.remove_prefix(2);
    } else if (path == "/.") {
      path = "/";
    } else if (path.starts_with("/../") || path == "/..") {
      // The '/' after the dots stays in path, and the last segment leaves out. For "/a/b/../c",
      // out is "/a/b" here; it shrinks to "/a", path becomes "/c", and the result is "/a/c". With
      // out already empty, nothing more is removed.
      path = path.size() == 3 ? std::string_view("/") : path.substr(3);
      const std::size_t slash = out.rfind('/');
      out.erase(slash == std::string::npos ? 0 : slash);
    } else if (path == "." || path == "..") {
      path = {};
    } else {
      const std::size_t next = path.find('/', 1);
      // Moves one segment together with its leading '/'; the search starts at 1 to step over that
      // slash.
      out += path.substr(0, next);
      path = next == std::string_view::npos ? std::string_view() : path.substr(next);
    }
  }
  return out;
}

// The port as a number without leading zeros; nullopt when absent or empty.
Result<std::optional<std::string>> read_port(std::string_view port) {
  if (port.empty()) return std::optional<std::string>();
  unsigned long value = 0;
  for (char c : port) {
    if (!is_digit(c)) return fail(kBadPort);
    value = value * 10 + static_cast<unsigned long>(c - '0');
    // The limit is tested on each digit, so a long port fails before value can overflow. "0080"
    // passes and comes out as "80".
    if (value > 0xFFFF) return fail(kBadPort);
  }
  return std::optional<std::string>(std::to_string(value));
}

std::optional<std::string> default_port(std::string_view scheme) {
  if (scheme == "http") return "80";
  if (scheme == "https") return "443";
  if (scheme == "ftp") return "21";
  return std::nullopt;
}

}  // namespace

// `rest` is a view into `stripped`; scheme and authority are cut from its front, then fragment and
// query from its back, so each step relies on the ones before it. The first check that fails
// decides the error text.
Result<Url> read_url(std::string_view raw, AsciiHostConverter ascii_host) {
  // This must look at the raw text: stripping drops controls at both ends, so a NUL there would
  // vanish unnoticed.
  if (raw.find('\0') != std::string_view::npos) return fail(kUrlHasNul);
  const std::string stripped = text::strip_like_a_browser(raw);
  for (char c : stripped) {
    // Tabs and line breaks are gone by now, so a control found here is another one inside the
    // text.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return fail(kMalformedUrl);
  }
  std::string_view rest = stripped;
  const auto scheme_end = scheme_length(rest);
  if (!scheme_end) return fail(kBadScheme);
  Url url;
  url.scheme = ascii::lowered(rest.substr(0, *scheme_end));
  rest.remove_prefix(*scheme_end + 1);
  const bool special = text::is_special(url.scheme);

  std::size_t slashes = 0;
  while (slashes < rest.size() && rest[slashes] == '/') ++slashes;
  if (url.scheme == "file") {
    // Only a local file: "file:///path" or "file://localhost/path".
    if (slashes < 2) return fail(kBadFileUrl);
    // Leaves "/path" or "localhost/path". The next line takes off the nine letters of the name but
    // keeps the slash, since the path must start with it.
    rest.remove_prefix(2);
    if (rest.starts_with("localhost/")) rest.remove_prefix(9);
    if (!rest.starts_with("/")) return fail(kBadFileUrl);
    // A drive letter ("file:///C:/x") is another machine's path.
    if (rest.size() >= 3 && is_alpha(rest[1]) && rest[2] == ':') return fail(kBadFileUrl);
  } else if (slashes < (special ? 1 : 2) || (special && slashes > 3)) {
    // Too many slashes count as a missing host, too few as a bad number. A scheme that isn't
    // special needs two, so "mailto:a" ends here.
    return fail(slashes > 3 ? kNoHost : kBadSlashes);
  } else {
    // Special schemes take one or three slashes as a slip ("https:///host/"); elsewhere a third
    // starts the path of an empty host ("quorvel:///auth/callback").
    rest.remove_prefix(special ? slashes : 2);
  }

  std::optional<std::string> user, password;
  bool has_authority = url.scheme != "file";
  if (has_authority) {
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // From here on rest is empty or starts with '/', '?' or '#'.
    rest.remove_prefix(authority.size());
    std::string_view host_and_port = authority;
    // The first '@' ends the login. A second one stays in the host or port, and the checks there
    // refuse it.
    if (const std::size_t at = authority.find('@'); at != std::string_view::npos) {
      const std::string_view login = authority.substr(0, at);
      host_and_port = authority.substr(at + 1);
      const std::size_t colon = login.find(':');
      user = std::string(login.substr(0, colon));
      if (colon != std::string_view::npos) password = std::string(login.substr(colon + 1));
    }
    std::string_view host = host_and_port;
    std::string_view port;
    // The colons inside an IPv6 address must not be taken for the one before the port, so the port
    // is looked for after the ']'.
    if (host.starts_with("[")) {
      const std::size_t close = host.find(']');
      if (close == std::string_view::npos) return fail(kBadIpv6);
      port = host.substr(close + 1);
      host = host.substr(0, close + 1);
      if (!port.empty() && port.front() != ':') return fail(kBadIpv6);
      if (!port.empty()) port.remove_prefix(1);
    } else if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
      port = host.substr(colon + 1);
      host = host.substr(0, colon);
    }
    // Only an opaque host may be empty, and only with nothing else in the authority.
    if (host.empty() && (special || !authority.empty())) return fail(kNoHost);
    auto port_number = read_port(port);
    if (!port_number) return fail(port_number.error());
    url.port = *port_number;
    if (url.port && url.port == default_port(url.scheme)) url.port.reset();

    if (host.empty()) {
    } else if (host.front() == '[') {
      auto address = bracketed_ipv6(host);
      if (!address) return fail(address.error());
      url.host = special ? *address : text::percent_encode(host, Component::Host);
    } else {
      std::optional<std::string> name;
      // Numeric hosts are tried first; a host that fails as a number, such as "256.1", goes on as
      // a name. For an opaque host this block serves only as a check, and its result is not
      // stored.
      if (auto dotted = dotted_ipv4(host)) {
        name = std::move(*dotted);
      } else {
        name = decoded_host(host);
        if (!name || !is_host_name(*name)) return fail(kBadHostname);
      }
      if (special) {
        auto converted = ascii_host(*name);
        if (!converted) return fail(converted.error());
        url.host = std::move(*converted);
      } else {
        // Opaque: as written, checked all the same.
        url.host = text::percent_encode(host, Component::Host);
      }
    }
  }

  // The fragment comes off before the query is looked for, because a '?' after the '#' belongs to
  // the fragment: "/a#b?c" has no query.
  const std::size_t fragment_at = rest.find('#');
  if (fragment_at != std::string_view::npos) {
    // An empty fragment is no fragment.
    if (fragment_at + 1 < rest.size()) {
      url.fragment = text::percent_encode(rest.substr(fragment_at + 1), Component::Fragment);
    }
    rest = rest.substr(0, fragment_at);
  }
  const std::size_t query_at = rest.find('?');
  if (query_at != std::string_view::npos) {
    // Unlike an empty fragment, an empty query is kept, so "/a?" keeps its '?' in href.
    url.query = text::percent_encode(rest.substr(query_at + 1), Component::Query);
    rest = rest.substr(0, query_at);
  }
  // rest is now empty or starts with '/'. An empty path becomes "/" for every scheme accepted.
  const std::string path = rest.empty() ? std::string("/") : without_dot_segments(rest);
  url.path = text::percent_encode(path.empty() ? "/" : path, Component::Path);
  // A password without a user name counts here, though assemble_href writes neither.
  url.has_credentials = (user && !user->empty()) || (password && !password->empty());
  url.href = text::assemble_href(url, user, password, has_authority);
  return url;
}

}  // namespace quorvel::url

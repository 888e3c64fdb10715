// url::parse and url::ascii_host of the Windows build: the portable reader
// (common/url_reader.h) and the system's IdnToAscii.
#include <windows.h>

#include "common/ascii.h"
#include "common/url.h"
#include "common/url_reader.h"
#include "common/url_text.h"
#include "platform/windows/wide_text.h"

namespace quorvel::url {
namespace {

// Characters IdnToAscii maps away (IDNA2003: "ß" to "ss", joiners to nothing) where
// browsers keep them: such a host would name another domain, so it is refused instead.
bool has_deviation(std::wstring_view host) {
  return host.find_first_of(L"\u00DF\u03C2\u200C\u200D") != std::wstring_view::npos;
}

}  // namespace

Result<std::string> ascii_host(std::string_view host) {
  if (auto plain = text::plain_ascii_host(host)) return std::move(*plain);
  const std::wstring wide_host = platform::windows::wide(host);
  if (wide_host.find(L'\uFFFD') != std::wstring::npos) return fail("Bad hostname: the name is not valid UTF-8");
  if (has_deviation(wide_host)) return fail("Bad hostname: the name holds a character this system would change");
  const int length = IdnToAscii(0, wide_host.data(), static_cast<int>(wide_host.size()), nullptr, 0);
  std::wstring converted(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length <= 0 ||
      IdnToAscii(0, wide_host.data(), static_cast<int>(wide_host.size()), converted.data(), length) != length) {
    return fail("Bad hostname: the name has no ASCII form (error " + std::to_string(GetLastError()) + ")");
  }
  return ascii::lowered(platform::windows::narrow(converted));
}

Result<Url> parse(std::string_view text) { return read_url(text, &ascii_host); }

}  // namespace quorvel::url

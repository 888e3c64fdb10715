#pragma once
// UTF-8 inside, UTF-16 at the Windows edge: conversions for the W calls.

#include <string>
#include <string_view>

namespace quorvel::platform::windows {

// Invalid UTF-8 becomes U+FFFD.
std::wstring wide(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view utf16);

}  // namespace quorvel::platform::windows

#pragma once
// The system's own text for a Win32 error code, unchanged but for the trailing line break.

#include <cstdint>
#include <string>

namespace quorvel::platform::windows {

std::string error_text(std::uint32_t error);
// error_text(GetLastError()).
std::string last_error_text();

}  // namespace quorvel::platform::windows

/*
 * Turns a Win32 error code into the system's message, or into "Windows error N" when there is
 * none, so the text is never empty.
 */
#include "platform/windows/win_error.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace quorvel::platform::windows {

std::string error_text(std::uint32_t error) {
  wchar_t* buffer = nullptr;
  // The system allocates the buffer, hence the LocalFree below; inserts such as %1 stay as they
  // are because no arguments are passed.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer != nullptr) text = narrow(std::wstring_view(buffer, length));
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (text.empty()) text = "Windows error " + std::to_string(error);
  return text;
}

std::string last_error_text() { return error_text(::GetLastError()); }

}  // namespace quorvel::platform::windows

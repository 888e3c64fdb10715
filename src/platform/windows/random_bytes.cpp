#include "platform/windows/random_bytes.h"

#include <windows.h>
#include <bcrypt.h>

#include "platform/windows/win_error.h"

namespace quorvel::platform::windows {

Result<std::string> random_bytes(std::size_t count) {
  std::string bytes(count, '\0');
  const NTSTATUS status = ::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()),
                                            static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status < 0) return fail("the system's random generator failed (" + std::to_string(status) + ")");
  return bytes;
}

}  // namespace quorvel::platform::windows

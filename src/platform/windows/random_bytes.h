#pragma once
// Random bytes from the system's generator (BCryptGenRandom).

#include <cstddef>
#include <string>

#include "common/result.h"

namespace quorvel::platform::windows {

Result<std::string> random_bytes(std::size_t count);

}  // namespace quorvel::platform::windows

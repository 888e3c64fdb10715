#pragma once
// The real Win32 desktop of the signed-in user, without a panel window: a host adds its own.

#include <memory>

#include "common/result.h"
#include "platform/api/platform.h"

namespace quorvel::platform::windows {

Result<std::unique_ptr<Platform>> make_windows_platform();

}  // namespace quorvel::platform::windows

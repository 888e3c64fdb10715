#pragma once

#include <memory>

#include "common/result.h"
#include "platform/api/platform.h"

namespace quorvel::platform::linux_desktop {

// The real X11 desktop of the signed-in user.
Result<std::unique_ptr<Platform>> make_linux_platform();

}  // namespace quorvel::platform::linux_desktop

#pragma once

#include <memory>
#include <string>

#include "common/result.h"
#include "platform/api/platform.h"

namespace quorvel::platform::fake {

// The in-memory desktop. With a scene file, the desktop and its timeline come from it.
Result<std::unique_ptr<Platform>> make_fake_platform(const std::string& scene_file);

}  // namespace quorvel::platform::fake

#pragma once
// The page's small services: app_info, signature, open_external and the closed test seam.

#include <string_view>

#include "bridge/registry.h"
#include "platform/api/system.h"

namespace quorvel::about {

inline constexpr std::string_view kTestSeamOffMessage = "The test seam is off in this build";

// `system` may be null: a desktop without system services answers signature and
// open_external with "This desktop offers no system services".
void register_about_commands(bridge::Registry& registry, platform::System* system);

}  // namespace quorvel::about

#pragma once
// The page's small services: app_info, signature, open_external and the closed test seam.

#include <string_view>

#include "app/services.h"
#include "bridge/registry.h"

namespace quorvel::about {

inline constexpr std::string_view kTestSeamOffMessage = "The test seam is off in this build";

void register_about_commands(bridge::Registry& registry, app::Services& services);

}  // namespace quorvel::about

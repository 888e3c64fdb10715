#pragma once
// One desktop's set of facilities. The logic above src/platform sees only these interfaces.

#include <memory>

#include "platform/api/clock.h"
#include "platform/api/system.h"

namespace quorvel::platform {

struct Platform {
  std::unique_ptr<Clock> clock;
  std::unique_ptr<System> system;
};

}  // namespace quorvel::platform

#pragma once
// One desktop's set of facilities. The logic above src/platform sees only these interfaces.

#include <memory>

#include "platform/api/clock.h"
#include "platform/api/shortcut_loop.h"
#include "platform/api/system.h"

namespace quorvel::platform {

struct Platform {
  std::unique_ptr<Clock> clock;
  std::unique_ptr<System> system;
  // The shortcut thread's runtime; null on a desktop that has no global hot keys.
  std::unique_ptr<ShortcutLoop> shortcut_loop;
};

}  // namespace quorvel::platform

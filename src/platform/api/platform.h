#pragma once
// One desktop's set of facilities. The logic above src/platform sees only these interfaces.
// A desktop that does not offer a facility yet leaves its member null.

#include <memory>

#include "platform/api/automation.h"
#include "platform/api/badge_window.h"
#include "platform/api/clipboard.h"
#include "platform/api/clock.h"
#include "platform/api/desktop.h"
#include "platform/api/installation.h"
#include "platform/api/monitors.h"
#include "platform/api/panel_window.h"
#include "platform/api/shortcut_loop.h"
#include "platform/api/system.h"

namespace quorvel::platform {

struct Platform {
  std::unique_ptr<Clock> clock;
  std::unique_ptr<System> system;
  // The running program's installation, for updates; null where updates cannot apply.
  std::unique_ptr<Installation> installation;
  // Declared before the windows that look monitors up, so it outlives them.
  std::unique_ptr<Monitors> monitors;
  std::unique_ptr<PanelWindow> panel_window;
  std::unique_ptr<BadgeWindow> badge_window;
  // The shortcut thread's runtime; null on a desktop that has no global hot keys.
  std::unique_ptr<ShortcutLoop> shortcut_loop;
  std::unique_ptr<Desktop> desktop;
  std::unique_ptr<Automation> automation;
  std::unique_ptr<Clipboard> clipboard;
};

}  // namespace quorvel::platform

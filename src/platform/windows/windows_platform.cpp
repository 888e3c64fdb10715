/*
 * Assembles the Windows implementations of the platform interfaces into one Platform, which owns
 * them all. The parts are built independently and none is handed another.
 */
#include "platform/windows/windows_platform.h"

#include "platform/api/steady_clock.h"
#include "platform/windows/win_automation.h"
#include "platform/windows/win_badge_window.h"
#include "platform/windows/win_clipboard.h"
#include "platform/windows/win_desktop.h"
#include "platform/windows/win_installation.h"
#include "platform/windows/win_monitors.h"
#include "platform/windows/win_shortcut_loop.h"
#include "platform/windows/windows_system.h"

namespace quorvel::platform::windows {

Result<std::unique_ptr<Platform>> make_windows_platform(ProgramFile program) {
  auto platform = std::make_unique<Platform>();
  platform->clock = std::make_unique<SteadyClock>();
  // The only part that receives `program`, which decides the file used for autostart and the URL
  // scheme.
  platform->system = std::make_unique<WindowsSystem>(program);
  platform->monitors = std::make_unique<WindowsMonitors>();
  platform->badge_window = std::make_unique<WindowsBadgeWindow>();
  platform->shortcut_loop = std::make_unique<WindowsShortcutLoop>();
  platform->desktop = std::make_unique<WindowsDesktop>();
  platform->automation = std::make_unique<WindowsAutomation>();
  platform->clipboard = std::make_unique<WindowsClipboard>();
  // Defaults apply: this process's own file, the machine-wide folders and a limit of 600000 ms,
  // ten minutes.
  platform->installation = std::make_unique<WindowsInstallation>();
  return platform;
}

}  // namespace quorvel::platform::windows

/*
 * Builds the platform part by part and returns the first error it meets, so a caller gets either
 * every part or none. One accessibility hub is started first because the desktop, the automation
 * and the shortcut loop share it. The desktop and the monitors each get the result of their own
 * open_display call, while the badge window uses the shortcut loop's connection.
 */
#include "platform/linux/linux_platform.h"

#include "platform/linux/atspi_automation.h"
#include "platform/linux/atspi_hub.h"
#include "platform/linux/linux_installation.h"
#include "platform/linux/linux_system.h"
#include "platform/api/steady_clock.h"
#include "platform/linux/x11_badge_window.h"
#include "platform/linux/x11_clipboard.h"
#include "platform/linux/x11_connection.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/x11_screen_monitors.h"
#include "platform/linux/x11_shortcut_loop.h"

namespace quorvel::platform::linux_desktop {

Result<std::unique_ptr<Platform>> make_linux_platform(ProgramFile program) {
  auto platform = std::make_unique<Platform>();
  platform->clock = std::make_unique<SteadyClock>();
  platform->system = std::make_unique<LinuxSystem>(VaultKeyHome::KeyringWhenAvailable, program);

  auto hub = AtspiHub::start();
  if (!hub) return fail(hub.error());
  std::shared_ptr<AtspiHub> shared_hub = std::move(*hub);

  auto desktop_display = open_display();
  if (!desktop_display) return fail(desktop_display.error());
  platform->desktop = std::make_unique<X11Desktop>(*desktop_display, shared_hub);
  platform->automation = std::make_unique<AtspiAutomation>(shared_hub);

  auto monitors_display = open_display();
  if (!monitors_display) return fail(monitors_display.error());
  platform->monitors = std::make_unique<X11ScreenMonitors>(*monitors_display);

  auto loop = X11ShortcutLoop::start(shared_hub);
  if (!loop) return fail(loop.error());
  // The connection is read from the loop here, before the next line moves the loop out and leaves
  // nothing to call through.
  platform->badge_window = std::make_unique<X11BadgeWindow>((*loop)->connection());
  platform->shortcut_loop = std::move(*loop);

  auto clipboard = X11Clipboard::start();
  if (!clipboard) return fail(clipboard.error());
  platform->clipboard = std::move(*clipboard);
  platform->installation = std::make_unique<LinuxInstallation>();
  return platform;
}

}  // namespace quorvel::platform::linux_desktop

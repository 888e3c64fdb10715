#include "platform/linux/linux_platform.h"

#include "platform/linux/linux_installation.h"
#include "platform/linux/linux_system.h"
#include "platform/linux/steady_clock.h"

namespace quorvel::platform::linux_desktop {

Result<std::unique_ptr<Platform>> make_linux_platform() {
  auto platform = std::make_unique<Platform>();
  platform->clock = std::make_unique<SteadyClock>();
  platform->system = std::make_unique<LinuxSystem>();
  platform->installation = std::make_unique<LinuxInstallation>();
  return platform;
}

}  // namespace quorvel::platform::linux_desktop

#include "app/services.h"

namespace quorvel::app {

std::unique_ptr<Services> start_services(platform::Platform& platform, bridge::EventSink& events) {
  auto services = std::make_unique<Services>(platform, events);
  if (platform.system) {
    services->settings = std::make_unique<settings::SettingsStore>(
        *platform.system, settings::SettingsStore::default_path(*platform.system));
    services->settings->load();
    services->session_vault = std::make_unique<settings::SessionVault>(
        *platform.system, settings::SessionVault::default_path(*platform.system));
  }
  return services;
}

void shutdown_services(Services& services) { (void)services; }

}  // namespace quorvel::app

#include "app/services.h"

#include "insert/clipboard_commands.h"

namespace quorvel::app {

std::unique_ptr<Services> start_services(platform::Platform& platform, bridge::EventSink& events) {
  auto services = std::make_unique<Services>(Services{platform, events});
  if (platform.clipboard && platform.clock) {
    services->clipboard = std::make_unique<insert::ClipboardService>(*platform.clipboard, *platform.clock);
  }
  return services;
}

void shutdown_services(Services& services) { insert::shutdown_clipboard(services); }

}  // namespace quorvel::app

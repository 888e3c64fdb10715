#include "app/services.h"

namespace quorvel::app {

std::unique_ptr<Services> start_services(platform::Platform& platform, bridge::EventSink& events) {
  return std::make_unique<Services>(Services{platform, events});
}

void shutdown_services(Services& services) { (void)services; }

}  // namespace quorvel::app

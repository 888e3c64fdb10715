#include "app/services.h"

namespace quorvel::app {

std::unique_ptr<Services> start_services(platform::Platform& platform, bridge::EventSink& events) {
  auto services = std::make_unique<Services>(Services{.platform = platform, .events = events});
  services->insert_state = std::make_shared<insert::SharedInsertState>();
  insert::WorkerParts parts;
  parts.desktop = platform.desktop.get();
  parts.automation = platform.automation.get();
  parts.clock = platform.clock.get();
  parts.events = &events;
  parts.state = services->insert_state;
  services->insert_worker = std::make_unique<insert::InsertWorker>(std::move(parts));
  return services;
}

void shutdown_services(Services& services) {
  if (services.insert_worker) services.insert_worker->stop();
}

}  // namespace quorvel::app

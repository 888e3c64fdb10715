#include "app/services.h"

#include "dock/dock_services.h"
#include "insert/clipboard_commands.h"
#include "insert/clipboard_paste_delivery.h"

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
  if (platform.clipboard && platform.clock) {
    services->clipboard = std::make_unique<insert::ClipboardService>(*platform.clipboard, *platform.clock);
  }
  services->insert_state = std::make_shared<insert::SharedInsertState>();
  insert::WorkerParts parts;
  parts.desktop = platform.desktop.get();
  parts.automation = platform.automation.get();
  parts.clock = platform.clock.get();
  parts.events = &events;
  parts.state = services->insert_state;
  if (services->clipboard && platform.desktop) {
    parts.delivery = std::make_unique<insert::ClipboardPasteDelivery>(*platform.desktop, *platform.clock,
                                                                     *services->clipboard);
  }
  services->insert_worker = std::make_unique<insert::InsertWorker>(std::move(parts));
  dock::start_docking(*services);
  return services;
}

void shutdown_services(Services& services) {
  if (services.insert_worker) services.insert_worker->stop();
  // After the worker: no paste can place text behind the final clearing.
  insert::shutdown_clipboard(services);
  dock::stop_docking(services);
}

}  // namespace quorvel::app

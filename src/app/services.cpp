#include "app/services.h"

#include "common/build_config.h"
#include "dock/docking.h"
#include "insert/clipboard_commands.h"
#include "insert/clipboard_paste_delivery.h"
#include "net/client_options.h"
#include "shortcut/foreground.h"

namespace quorvel::app {
namespace {

std::unique_ptr<shortcut::ShortcutService> start_shortcut_service(
    platform::Platform& platform, bridge::EventSink& events, Services& services,
    const shortcut::Shortcut& startup, std::vector<std::string> programs) {
  if (!platform.shortcut_loop || !platform.clock) return nullptr;
  shortcut::ShortcutLinks links;
  links.loop = platform.shortcut_loop.get();
  links.clock = platform.clock.get();
  links.events = &events;
  if (platform.desktop) {
    links.read_foreground = [&desktop = *platform.desktop] {
      return shortcut::read_foreground_program(desktop);
    };
  }
  links.set_release_keys = [state = services.insert_state](std::vector<std::uint16_t> keys) {
    state->set_release_keys(std::move(keys));
  };
  links.send_focus_changed = [worker = services.insert_worker.get()] { worker->focus_changed(); };
  links.badge_window = platform.badge_window.get();
  links.monitors = platform.monitors.get();
  return shortcut::ShortcutService::start(std::move(links), startup, std::move(programs));
}

updater::UpdaterLinks update_links(Services& services) {
  platform::Platform& platform = services.platform;
  updater::UpdaterLinks links;
  links.config = {build::kUpdateManifestUrl, build::kUpdatePublicKey, build::kVersion};
  links.https = services.https.get();
  links.system = platform.system.get();
  links.installation = platform.installation.get();
  links.clock = platform.clock.get();
  links.events = &services.events;
  // Until the program's lifecycle connects its own, the cleanup is the services' shutdown
  // (every step may run again at exit), handed to the panel's UI thread.
  links.shutdown_cleanup = [&services] { shutdown_services(services); };
  if (platform.panel_window) {
    links.post_to_ui_thread = [&window = *platform.panel_window](std::function<void()> task) {
      return window.post_to_ui_thread(std::move(task));
    };
  }
  return links;
}

// Attaches the panel to placement and, a little later, its child windows; nothing on a
// desktop without a panel window.
void start_docking(Services& services, dock::DockMode stored) {
  platform::Platform& platform = services.platform;
  if (!platform.panel_window) return;
  services.placement = dock::start_docking(*platform.panel_window, stored);
  if (services.placement && platform.clock) {
    services.child_subclassing = std::make_unique<dock::DelayedChildSubclassing>(*services.placement, *platform.clock);
  }
}

}  // namespace

std::unique_ptr<Services> start_services(platform::Platform& platform, bridge::EventSink& events) {
  auto services = std::make_unique<Services>(platform, events);
  if (platform.system) {
    services->settings = std::make_unique<settings::SettingsStore>(
        *platform.system, settings::SettingsStore::default_path(*platform.system));
    services->settings->load();
    services->session_vault = std::make_unique<settings::SessionVault>(
        *platform.system, settings::SessionVault::default_path(*platform.system));
    services->https = net::make_https_client(net::client_options_for_build(*platform.system));
  }
  if (platform.clipboard && platform.clock) {
    services->clipboard = std::make_unique<insert::ClipboardService>(*platform.clipboard, *platform.clock);
    // The panel window owns the clipboard while we hold it; without one it opens ownerless.
    if (platform.panel_window) {
      if (const auto panel = platform.panel_window->handle()) services->clipboard->set_owner_window(*panel);
    }
  }
  const settings::Settings stored = services->settings ? services->settings->snapshot() : settings::Settings{};
  // The shortcut the shortcut thread starts with; its release keys are known before the
  // worker can take its first insert.
  const shortcut::Shortcut startup_shortcut = shortcut::startup_shortcut(stored.hotkey);
  services->insert_state =
      std::make_shared<insert::SharedInsertState>(shortcut::release_keys(startup_shortcut));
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
  services->shortcut =
      start_shortcut_service(platform, events, *services, startup_shortcut, stored.allowlist);
  start_docking(*services, stored.dock);
  services->updater = std::make_unique<updater::Updater>(update_links(*services));
  return services;
}

void shutdown_services(Services& services) {
  // No update check may outlive the services it reports through.
  if (services.updater) services.updater->stop();
  // The docked space goes back before the shortcut thread is told to stop.
  services.child_subclassing.reset();
  if (services.placement) services.placement->remove_side_bar();
  if (services.shortcut) services.shortcut->stop();
  if (services.insert_worker) services.insert_worker->stop();
  // After the worker: no paste can place text behind the final clearing.
  insert::shutdown_clipboard(services.clipboard.get());
}

}  // namespace quorvel::app

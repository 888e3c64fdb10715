#include "app/lifecycle.h"

#include "app/first_run.h"
#include "app/sign_in_link.h"
#include "common/build_config.h"
#include "common/trace.h"

namespace quorvel::app {

Status Lifecycle::setup(bridge::AsyncRuntime& runtime) {
  const settings::Settings stored =
      services_.settings ? services_.settings->snapshot() : settings::Settings{};
  // Sign-in links from the browser reach whichever copy started last, installed or not.
  if (services_.platform.system) {
    if (Status registered = services_.platform.system->register_url_scheme(build::kScheme); !registered) {
      trace("the quorvel: link scheme could not be registered: " + registered.error());
    }
  }
  if (stored.tray) {
    if (Status created = create_tray(host_, tray_actions()); !created) {
      return fail("the tray icon could not be created: " + created.error());
    }
  }
  if (services_.settings && services_.platform.system) {
    first_run_registration(*services_.settings, *services_.platform.system);
  }
  start_updates(runtime);
  return Status::success();
}

void Lifecycle::start_updates(bridge::AsyncRuntime& runtime) {
  updater::Updater* updater = services_.updater.get();
  if (!updater) return;
  // Installing ends this run: the clipboard and the docked space go back first, once.
  updater->connect_shutdown([this] { shutdown_cleanup(); });
  // A build without update configuration, or an installation the system manages, never
  // updates itself, so it has nothing to tidy either.
  if (!updater->configured() || updater->managed()) return;
  // Before the first check: the previous version may go now that this one runs.
  if (services_.platform.installation) services_.platform.installation->settle();
  updater->start_loop(runtime);
}

TrayActions Lifecycle::tray_actions() {
  TrayActions actions;
  actions.show_panel = [this] { show_panel(); };
  actions.open_settings = [this] { open_settings(); };
  actions.quit = [this] { quit(); };
  return actions;
}

void Lifecycle::show_panel() {
  if (services_.placement) services_.placement->show_panel();
}

void Lifecycle::open_settings() {
  show_panel();
  services_.events.emit("open-settings", nullptr);
}

void Lifecycle::quit() {
  shutdown_cleanup();
  host_.quit(0);
}

bool Lifecycle::close_requested() {
  const bool tray = services_.settings ? services_.settings->snapshot().tray : settings::Settings{}.tray;
  if (!tray) {
    shutdown_cleanup();
    host_.quit(0);
    return true;
  }
  if (services_.placement) services_.placement->remove_side_bar();
  if (services_.platform.panel_window) services_.platform.panel_window->hide();
  return false;
}

void Lifecycle::second_launch(const std::vector<std::string>& arguments) {
  for (std::string& link : sign_in_links(arguments)) services_.events.emit("auth-callback", std::move(link));
  show_panel();
}

void Lifecycle::shutdown_cleanup() {
  if (cleaned_up_) return;
  cleaned_up_ = true;
  shutdown_services(services_);
}

}  // namespace quorvel::app

#pragma once
// The shared state created at start-up: the context the page never sends. The command
// table (command_table.cpp) hands each command the members it uses; nothing outside app/
// sees this bag. Each subsystem adds its own member here and its construction to
// start_services(); threads it starts are stopped in shutdown_services().

#include <memory>

#include "bridge/events.h"
#include "dock/child_subclassing.h"
#include "dock/panel_placement.h"
#include "insert/clipboard_service.h"
#include "insert/shared_insert_state.h"
#include "insert/worker.h"
#include "net/https_client.h"
#include "platform/api/platform.h"
#include "settings/session_vault.h"
#include "settings/settings_store.h"
#include "shortcut/service.h"
#include "updater/updater.h"

namespace quorvel::app {

struct Services {
  Services(platform::Platform& platform, bridge::EventSink& events)
      : platform(platform), events(events) {}

  platform::Platform& platform;
  bridge::EventSink& events;
  // Loaded once at start; settings.json under the settings base folder. Null, like the
  // vault, on a desktop without system services.
  std::unique_ptr<settings::SettingsStore> settings;
  // session.bin under the vault base folder.
  std::unique_ptr<settings::SessionVault> session_vault;
  // The one HTTPS client (updates, the page's HTTP route); null without system services.
  std::unique_ptr<net::HttpsClient> https;
  // Update checks, the pending update and the daily loop. Always present; it answers
  // "none" when the build carries no update configuration.
  std::unique_ptr<updater::Updater> updater;
  // Null when the desktop has no clipboard. The worker pastes through it, so it comes first.
  std::unique_ptr<insert::ClipboardService> clipboard = nullptr;
  // Release keys and latest target, shared by the worker, the shortcut thread and commands.
  std::shared_ptr<insert::SharedInsertState> insert_state = nullptr;
  // Declared after what it uses, so it stops before they go.
  std::unique_ptr<insert::InsertWorker> insert_worker = nullptr;
  // The shortcut thread (hot key, foreground and focus watching, badge window); null on a
  // desktop without global hot keys. After the worker, so it stops before the worker does.
  std::unique_ptr<shortcut::ShortcutService> shortcut = nullptr;
  // Docking and activation of the panel window; null on a desktop without one.
  std::unique_ptr<dock::PanelPlacement> placement = nullptr;
  // The panel's child windows get its subclass a little after start; after the placement,
  // so it is cancelled before the placement goes.
  std::unique_ptr<dock::DelayedChildSubclassing> child_subclassing = nullptr;
};

std::unique_ptr<Services> start_services(platform::Platform& platform, bridge::EventSink& events);

// The shutdown cleanup: runs once, after the last command has answered.
void shutdown_services(Services& services);

}  // namespace quorvel::app

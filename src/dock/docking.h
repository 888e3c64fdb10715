#pragma once
// Placement's part of start-up and of the command table.

#include <memory>

#include "bridge/registry.h"
#include "dock/dock_mode.h"
#include "dock/panel_placement.h"
#include "platform/api/panel_window.h"
#include "settings/settings_store.h"

namespace quorvel::dock {

// Start-up: attaches the panel window (non-activatable, subclassed), applies the stored
// dock mode and shows the panel without focusing it. Null when the window cannot be
// attached.
std::unique_ptr<PanelPlacement> start_docking(platform::PanelWindow& panel, DockMode stored);

// set_dock, set_panel_activatable and show_panel; set_dock saves into `store`. Without a
// store set_dock fails with "the settings are not available"; without a placement (no
// panel window) the mode is only saved.
void register_dock_commands(bridge::Registry& registry, PanelPlacement* placement,
                            settings::SettingsStore* store);

}  // namespace quorvel::dock

#pragma once
// Placement's part of start-up, shutdown and the command table.

#include "app/services.h"
#include "bridge/registry.h"

namespace quorvel::dock {

// Start-up: attaches the panel window (non-activatable, subclassed), applies the stored
// dock mode, shows the panel without focusing it and starts the delayed subclassing of its
// child windows. Does nothing on a desktop without a panel window.
void start_docking(app::Services& services);

// Shutdown cleanup: gives the docked screen space back. Harmless when repeated.
void stop_docking(app::Services& services);

// set_dock, set_panel_activatable and show_panel.
void register_dock_commands(bridge::Registry& registry, app::Services& services);

}  // namespace quorvel::dock

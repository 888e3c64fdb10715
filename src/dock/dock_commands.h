#pragma once
// The placement commands: set_dock (saved first, then applied), set_panel_activatable and
// show_panel. All three answer at once and leave the window work to the UI thread's next turn.

#include <functional>
#include <string_view>

#include "bridge/registry.h"
#include "common/result.h"
#include "dock/dock_mode.h"
#include "dock/panel_placement.h"

namespace quorvel::dock {

// The settings store's saving step for `dock`; writes the file even when nothing changed.
using SaveDock = std::function<Status(DockMode mode)>;

// Without a placement (a desktop without a panel window) the mode is only saved, and the
// other two commands have nothing to do.
Status set_dock(std::string_view mode, const SaveDock& save, PanelPlacement* placement);
Status set_panel_activatable(bool activatable, PanelPlacement* placement);

// Registers set_dock, set_panel_activatable and show_panel (UI thread, answers null).
void add_dock_commands(bridge::Registry& registry, PanelPlacement* placement, SaveDock save);

}  // namespace quorvel::dock

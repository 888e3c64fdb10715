/*
 * Ties the panel's placement to the program's service record. start_docking attaches the window,
 * applies the mode and shows it. register_dock_commands copies the bare placement pointer, so it
 * has to run after start_docking; before it, the commands would only ever see null.
 */
#include "dock/dock_services.h"

#include "dock/child_subclassing.h"
#include "dock/dock_commands.h"
#include "dock/panel_placement.h"
#include "settings/settings_changes.h"

namespace quorvel::dock {

inline constexpr char kNoSettingsStore[] = "the settings are not available";

void start_docking(app::Services& services) {
  platform::Platform& platform = services.platform;
  if (!platform.panel_window) return;
  auto placement = std::make_unique<PanelPlacement>(*platform.panel_window);
  if (!placement->attach()) return;
  const DockMode stored = services.settings ? services.settings->snapshot().dock : DockMode::Floating;
  placement->apply_mode(stored);
  (void)platform.panel_window->show();
  if (platform.clock) {
    services.child_subclassing =
        std::make_unique<DelayedChildSubclassing>(*placement, *platform.clock);
  }
  // Moving the unique_ptr leaves the object at its address, so the reference held by the delayed
  // subclassing stays valid.
  services.placement = std::move(placement);
}

void stop_docking(app::Services& services) {
  // Joins the waiting thread before the side bar goes. The placement itself is kept, since
  // registered commands still point to it.
  services.child_subclassing.reset();
  if (services.placement) services.placement->remove_side_bar();
}

void register_dock_commands(bridge::Registry& registry, app::Services& services) {
  settings::SettingsStore* store = services.settings.get();
  add_dock_commands(registry, services.placement.get(), [store](DockMode mode) -> Status {
    if (store == nullptr) return fail(kNoSettingsStore);
    auto saved = settings::save_dock(*store, dock_mode_name(mode));
    if (!saved) return fail(saved.error());
    return Status::success();
  });
}

}  // namespace quorvel::dock

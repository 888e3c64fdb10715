/*
 * Starts a panel's placement for a caller who owns the result, and registers the commands that act
 * on it. The mode is applied before the window is shown, so it first appears in its place.
 */
#include "dock/docking.h"

#include "dock/dock_commands.h"
#include "settings/settings_changes.h"

namespace quorvel::dock {

inline constexpr char kNoSettingsStore[] = "the settings are not available";

std::unique_ptr<PanelPlacement> start_docking(platform::PanelWindow& panel, DockMode stored) {
  auto placement = std::make_unique<PanelPlacement>(panel);
  if (!placement->attach()) return nullptr;
  placement->apply_mode(stored);
  (void)panel.show();
  return placement;
}

void register_dock_commands(bridge::Registry& registry, PanelPlacement* placement,
                            settings::SettingsStore* store) {
  // The closure keeps the bare store pointer, so the store must outlive the registry's use of
  // set_dock.
  add_dock_commands(registry, placement, [store](DockMode mode) -> Status {
    if (store == nullptr) return fail(kNoSettingsStore);
    auto saved = settings::save_dock(*store, dock_mode_name(mode));
    if (!saved) return fail(saved.error());
    return Status::success();
  });
}

}  // namespace quorvel::dock

/*
 * Keeps the panel window in step with one record of mode, window and side-bar state. Methods copy
 * what they need under the lock, release it, call the platform and lock again to store the
 * outcome. attach must come first: without a recorded window, apply_mode only remembers the mode.
 */
#include "dock/panel_placement.h"

#include "dock/placement_geometry.h"

namespace quorvel::dock {

PanelPlacement::PanelPlacement(platform::PanelWindow& panel) : panel_(panel) {}

PlacementRecord PanelPlacement::record() const {
  std::lock_guard lock(mutex_);
  return record_;
}

Status PanelPlacement::attach() {
  const auto window = panel_.handle();
  if (!window) return fail(kPanelWindowMissing);
  {
    std::lock_guard lock(mutex_);
    // Filled in before the subclass is installed, so the first message it handles already finds
    // the window and the non-activatable state.
    record_.window = window;
    record_.activatable = false;
  }
  make_activatable(*window, false);
  panel_.install_subclass(*window, *this);
  return Status::success();
}

void PanelPlacement::apply_mode(DockMode mode) {
  std::optional<platform::WindowHandle> window;
  bool registered = false;
  bool floated_once = false;
  {
    std::lock_guard lock(mutex_);
    record_.mode = mode;
    window = record_.window;
    registered = record_.side_bar_registered;
    floated_once = record_.floated_once;
  }
  if (!window) return;

  if (mode != DockMode::Floating) {
    if (!registered) {
      const bool accepted = panel_.side_bar_register(kSideBarCallbackMessage);
      std::lock_guard lock(mutex_);
      // If registration is refused the flag stays false, reposition then does nothing, and the
      // next docked apply_mode tries again.
      record_.side_bar_registered = accepted;
    }
    reposition();
    return;
  }
  // Coming from a docked state, the window still has the side bar's rectangle, so it gets a fresh
  // floating one even if it floated before.
  if (registered) {
    remove_side_bar();
    place_floating();
    return;
  }
  if (floated_once) {
    // The user may have moved or sized the floating panel since: keep that.
    panel_.set_topmost(std::nullopt);
    return;
  }
  place_floating();
}

void PanelPlacement::place_floating() {
  const platform::MonitorInfo monitor = panel_.monitor();
  panel_.set_topmost(floating_rect(monitor.work_area, panel_.dpi()));
  std::lock_guard lock(mutex_);
  record_.floated_once = true;
}

void PanelPlacement::reposition() {
  DockMode mode;
  {
    std::lock_guard lock(mutex_);
    if (!record_.window || record_.mode == DockMode::Floating || !record_.side_bar_registered) return;
    mode = record_.mode;
  }
  const platform::MonitorInfo monitor = panel_.monitor();
  const std::int32_t width = scale_to_dpi(kSideBarWidth, panel_.dpi());
  const SideBarProposal proposal = propose_side_bar(mode, monitor.rect, width);
  // For a right bar 380 wide on a monitor ending at 1920, 1540 to 1920 is proposed. If the shell
  // grants a right edge of 1880, the bar becomes 1500 to 1880.
  const platform::Rect granted = panel_.side_bar_query_position(proposal.edge, proposal.rect);
  const platform::Rect rect = restore_side_bar_width(mode, granted, width);
  panel_.side_bar_set_position(proposal.edge, rect);
  panel_.move(rect);
}

void PanelPlacement::remove_side_bar() {
  {
    std::lock_guard lock(mutex_);
    if (!record_.window || !record_.side_bar_registered) return;
  }
  panel_.side_bar_remove(kSideBarCallbackMessage);
  std::lock_guard lock(mutex_);
  record_.side_bar_registered = false;
}

// The queued work reads the mode when it runs, so a change made in between is the one applied.
void PanelPlacement::show_panel() {
  if (!panel_.handle()) return;
  (void)panel_.show();
  (void)panel_.unminimize();
  // A panel that cannot reach its UI thread stays where it is; nothing waits for this.
  (void)panel_.post_to_ui_thread([this] { apply_mode(record().mode); });
}

}  // namespace quorvel::dock

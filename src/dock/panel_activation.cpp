// Activation half of PanelPlacement: the extended style that lets the panel take the focus
// or not, and the subclass procedure that keeps placement and activation right.

#include "dock/panel_placement.h"

namespace quorvel::dock {

// Changes only two bits of the extended style and keeps the others as read. The style is written
// back only if it differs, so repeated calls cost one read.
void PanelPlacement::make_activatable(platform::WindowHandle window, bool activatable) {
  const std::uint32_t before = panel_.extended_style(window);
  std::uint32_t after = before | platform::kExStyleAppWindow;  // keeps the taskbar button
  if (activatable) {
    after &= ~platform::kExStyleNoActivate;
  } else {
    after |= platform::kExStyleNoActivate;
  }
  if (after != before) panel_.set_extended_style(window, after);
}

void PanelPlacement::set_activatable(bool activatable) {
  std::optional<platform::WindowHandle> window;
  {
    std::lock_guard lock(mutex_);
    // Recorded even when no window is attached yet; attach later resets it to false.
    record_.activatable = activatable;
    window = record_.window;
  }
  if (!window) return;
  make_activatable(*window, activatable);
  if (activatable) panel_.set_foreground();
}

void PanelPlacement::subclass_child_windows() {
  if (!panel_.handle()) return;
  for (const platform::WindowHandle child : panel_.child_windows_of_own_thread()) {
    // Children share this handler, so a click on one is answered from the same record as a click
    // on the panel.
    panel_.install_subclass(child, *this);
  }
}

void PanelPlacement::on_activate(platform::WindowHandle window, bool inactive) {
  // Gaining activation changes nothing; losing it clears both flag and style, until
  // set_activatable(true) is called again.
  if (!inactive) return;
  {
    std::lock_guard lock(mutex_);
    record_.activatable = false;
  }
  make_activatable(window, false);
}

platform::MouseActivateAnswer PanelPlacement::on_mouse_activate(platform::WindowHandle window) {
  std::lock_guard lock(mutex_);
  return record_.activatable ? platform::MouseActivateAnswer::Default
                             : platform::MouseActivateAnswer::NoActivate;
}

// The monitor's rectangle or scale may have changed, so the side bar is computed anew. A floating
// panel stays put, because reposition returns early for it.
void PanelPlacement::on_display_change(platform::WindowHandle window) { reposition(); }

void PanelPlacement::on_dpi_change(platform::WindowHandle window) { reposition(); }

bool PanelPlacement::on_side_bar_notification(platform::WindowHandle window, std::uint64_t code) {
  if (code != platform::kSideBarPositionChanged) return false;
  reposition();
  return true;
}

}  // namespace quorvel::dock

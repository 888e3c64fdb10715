#pragma once
// Placement and activation of the panel window: docking it as a side bar or floating it,
// and keeping it from taking the focus except while the user types in it. One record
// behind one lock; every operation runs on the UI thread, and no platform call is made
// while the lock is held.

#include <mutex>
#include <optional>

#include "common/result.h"
#include "dock/dock_mode.h"
#include "platform/api/panel_window.h"

namespace quorvel::dock {

inline constexpr char kPanelWindowMissing[] = "the panel window is missing";

struct PlacementRecord {
  std::optional<platform::WindowHandle> window;
  DockMode mode = DockMode::Floating;  // the mode last applied
  bool activatable = false;
  bool side_bar_registered = false;
  bool floated_once = false;  // never cleared: later floating keeps the user's position
};

class PanelPlacement : public platform::PanelMessageHandler {
 public:
  explicit PanelPlacement(platform::PanelWindow& panel);
  PanelPlacement(const PanelPlacement&) = delete;
  PanelPlacement& operator=(const PanelPlacement&) = delete;

  // Start-up: records the panel window, makes it non-activatable and installs the
  // subclass. Fails when the window is missing.
  Status attach();

  // Docks (registering the side bar if needed, then repositioning) or floats the panel.
  void apply_mode(DockMode mode);
  // Sets the side bar's rectangle again from the monitor and the shell's answer; only
  // while docked and registered.
  void reposition();
  // Gives the reserved screen space back; harmless when not docked.
  void remove_side_bar();

  // The page's press on an input: activatable (and in front) until the panel loses
  // activation.
  void set_activatable(bool activatable);

  // Shows and un-minimises the panel without focusing it, then queues a fresh application
  // of the current mode for the UI thread.
  void show_panel();

  // Installs the subclass on the panel's child windows of its own thread (the web view's
  // windows, which receive the clicks on the page).
  void subclass_child_windows();

  PlacementRecord record() const;
  platform::PanelWindow& panel() { return panel_; }

  // The subclass procedure.
  void on_activate(platform::WindowHandle window, bool inactive) override;
  platform::MouseActivateAnswer on_mouse_activate(platform::WindowHandle window) override;
  void on_display_change(platform::WindowHandle window) override;
  void on_dpi_change(platform::WindowHandle window) override;
  bool on_side_bar_notification(platform::WindowHandle window, std::uint64_t code) override;

 private:
  void make_activatable(platform::WindowHandle window, bool activatable);
  void place_floating();

  platform::PanelWindow& panel_;
  mutable std::mutex mutex_;
  PlacementRecord record_;
};

}  // namespace quorvel::dock

#pragma once
// The panel window on X11: a GTK window whose docked form is a strut
// (_NET_WM_STRUT_PARTIAL) at a screen edge, so maximised windows leave it room, and whose
// no-activate bit is its accept-focus hint. Placement's window messages come from GDK:
// focus changes, monitor and scale changes, and the work area changing under it (another
// side bar or a panel), which asks a docked panel to set its position again.

#include <gtk/gtk.h>

#include <functional>
#include <optional>

#include "platform/api/panel_window.h"
#include "platform/linux/host/gdk_monitors.h"
#include "platform/linux/side_bar_struts.h"

namespace quorvel::platform::linux_desktop {

class X11PanelWindow final : public PanelWindow {
 public:
  // UI thread. The window must stay alive as long as this object.
  X11PanelWindow(GtkWindow* window, GdkMonitors& monitors);
  ~X11PanelWindow() override;

  std::optional<WindowHandle> handle() override;
  std::uint32_t extended_style(WindowHandle window) override;
  void set_extended_style(WindowHandle window, std::uint32_t style) override;

  bool side_bar_register(std::uint32_t callback_message) override;
  Rect side_bar_query_position(SideBarEdge edge, const Rect& proposed) override;
  void side_bar_set_position(SideBarEdge edge, const Rect& rect) override;
  void side_bar_remove(std::uint32_t callback_message) override;

  // The monitor with its work area as the window manager announces it, except that a side
  // bar this panel removed is given back at once (see work_area_without).
  MonitorInfo monitor() override;
  std::uint32_t dpi() override;
  Rect window_rect() override;

  void move(const Rect& rect) override;
  void set_topmost(std::optional<Rect> rect) override;

  Status show() override;
  Status unminimize() override;
  void hide() override;
  void set_foreground() override;

  // GTK draws the web view inside the panel's own X window: there are no child windows of
  // its own to subclass, and the panel's accept-focus hint already covers clicks on the page.
  std::vector<WindowHandle> child_windows_of_own_thread() override { return {}; }
  void install_subclass(WindowHandle window, PanelMessageHandler& handler) override;

  Status post_to_ui_thread(std::function<void()> task) override;

 private:
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static void on_scale_changed(GObject*, GParamSpec*, gpointer self);
  static void on_monitors_changed(GdkScreen*, gpointer self);
  static GdkFilterReturn on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer self);

  int scale() const;
  void write_strut(const std::optional<Strut>& strut);
  void flush_pending_strut();
  std::vector<Strut> other_struts() const;

  GtkWindow* window_;
  GdkMonitors& monitors_;
  std::uint32_t style_ = 0;
  PanelMessageHandler* handler_ = nullptr;
  std::optional<Strut> strut_;
  std::optional<Strut> pending_strut_;  // set by side_bar_set_position, written after move
  std::optional<Strut> released_strut_;  // the strut side_bar_remove deleted, until the next one
  guint strut_idle_ = 0;
};

}  // namespace quorvel::platform::linux_desktop

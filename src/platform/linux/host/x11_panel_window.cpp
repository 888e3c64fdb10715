#include "platform/linux/host/x11_panel_window.h"

#include <algorithm>
#include <utility>

#include "platform/linux/host/ui_thread.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>
// Xlib's macros would shadow the program's own names below.
#undef Status
#undef None

namespace quorvel::platform::linux_desktop {
namespace {

Display* x_display() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

Atom atom(const char* name) { return gdk_x11_get_xatom_by_name(name); }

// The root window's size in device pixels, the space struts are measured in. Asked of the
// server, so a screen resized since start is seen at once.
std::pair<int, int> root_size() {
  Display* display = x_display();
  Window root_return = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(display, DefaultRootWindow(display), &root_return, &x, &y, &width, &height, &border, &depth)) {
    return {DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
  }
  return {static_cast<int>(width), static_cast<int>(height)};
}

std::optional<Strut> read_strut(Display* display, Window window) {
  for (const char* name : {"_NET_WM_STRUT_PARTIAL", "_NET_WM_STRUT"}) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, atom(name), 0, 12, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) != Success) {
      continue;
    }
    Strut strut;
    const bool usable = data && format == 32 && count >= 4;
    if (usable) {
      const auto* values = reinterpret_cast<const long*>(data);
      for (unsigned long i = 0; i < std::min(count, 12UL); ++i) strut.values[i] = values[i];
      // The old four-value form reserves whole edges.
      if (count < 12) {
        strut.values[kLeftEnd] = strut.values[kRightEnd] = LONG_MAX;
        strut.values[9] = strut.values[11] = LONG_MAX;
      }
    }
    if (data) XFree(data);
    if (usable) return strut;
  }
  return std::nullopt;
}

}  // namespace

X11PanelWindow::X11PanelWindow(GtkWindow* window, GdkMonitors& monitors) : window_(window), monitors_(monitors) {
  gtk_widget_realize(GTK_WIDGET(window_));
  // Work-area changes (a panel or another side bar appearing) arrive on the root window.
  GdkWindow* root = gdk_get_default_root_window();
  gdk_window_set_events(root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
  gdk_window_add_filter(root, on_root_event, this);
}

X11PanelWindow::~X11PanelWindow() {
  if (strut_idle_ != 0) g_source_remove(strut_idle_);
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(gdk_screen_get_default(), this);
  gdk_window_remove_filter(gdk_get_default_root_window(), on_root_event, this);
}

std::optional<WindowHandle> X11PanelWindow::handle() {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk) return std::nullopt;
  return static_cast<WindowHandle>(gdk_x11_window_get_xid(gdk));
}

std::uint32_t X11PanelWindow::extended_style(WindowHandle) { return style_; }

void X11PanelWindow::set_extended_style(WindowHandle, std::uint32_t style) {
  style_ = style;
  // No-activate is the accept-focus hint (WM_HINTS input): the window manager then gives
  // the panel neither the focus on a click nor when it is shown.
  const bool accept = (style & kExStyleNoActivate) == 0;
  gtk_window_set_accept_focus(window_, accept);
  gtk_window_set_focus_on_map(window_, accept);
}

bool X11PanelWindow::side_bar_register(std::uint32_t) {
  // X11 has no registration: a window reserves space by the strut it sets. Keep the
  // side bar from being covered or moved to another desktop.
  gtk_window_set_keep_above(window_, TRUE);
  gtk_window_stick(window_);
  return true;
}

std::vector<Strut> X11PanelWindow::other_struts() const {
  std::vector<Strut> struts;
  Display* display = x_display();
  const Window root = DefaultRootWindow(display);
  const auto own = const_cast<X11PanelWindow*>(this)->handle();
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, root, atom("_NET_CLIENT_LIST"), 0, 4096, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 32) {
    const auto* windows = reinterpret_cast<const Window*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      if (own && windows[i] == static_cast<Window>(*own)) continue;
      if (auto strut = read_strut(display, windows[i])) struts.push_back(*strut);
    }
  }
  if (data) XFree(data);
  return struts;
}

Rect X11PanelWindow::side_bar_query_position(SideBarEdge edge, const Rect& proposed) {
  const MonitorInfo info = monitor();
  const auto [root_width, root_height] = root_size();
  const Rect free = free_area(info.rect, other_struts(), root_width, root_height);
  Rect granted = proposed;
  granted.top = std::max(proposed.top, free.top);
  granted.bottom = std::min(proposed.bottom, free.bottom);
  const std::int32_t width = proposed.width();
  if (edge == SideBarEdge::Left) {
    granted.left = std::max(proposed.left, free.left);
    granted.right = granted.left + width;
  } else {
    granted.right = std::min(proposed.right, free.right);
    granted.left = granted.right - width;
  }
  return granted;
}

void X11PanelWindow::side_bar_set_position(SideBarEdge edge, const Rect& rect) {
  // Window managers keep normal windows out of reserved space, the panel's own included:
  // the strut is written once the panel has been moved into place (the move that follows).
  pending_strut_ = strut_for(edge, rect, root_size().first);
}

void X11PanelWindow::side_bar_remove(std::uint32_t) {
  pending_strut_.reset();
  if (strut_) released_strut_ = strut_;
  write_strut(std::nullopt);
  gtk_window_unstick(window_);
}

void X11PanelWindow::write_strut(const std::optional<Strut>& strut) {
  // Unchanged struts are not written again: the window manager answers every write with a
  // new work area, which would ask for another reposition.
  if (strut == strut_) return;
  strut_ = strut;
  if (strut) released_strut_.reset();
  const auto window = handle();
  if (!window) return;
  Display* display = x_display();
  if (strut) {
    XChangeProperty(display, *window, atom("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut->values), 12);
    XChangeProperty(display, *window, atom("_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut->values), 4);
  } else {
    XDeleteProperty(display, *window, atom("_NET_WM_STRUT_PARTIAL"));
    XDeleteProperty(display, *window, atom("_NET_WM_STRUT"));
  }
  XFlush(display);
}

int X11PanelWindow::scale() const { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window_))); }

MonitorInfo X11PanelWindow::monitor() {
  GdkDisplay* display = gdk_display_get_default();
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkMonitor* found = gdk ? gdk_display_get_monitor_at_window(display, gdk) : nullptr;
  if (!found) found = gdk_display_get_primary_monitor(display);
  if (!found && gdk_display_get_n_monitors(display) > 0) found = gdk_display_get_monitor(display, 0);
  if (!found) return MonitorInfo{};
  MonitorInfo info = read_monitor(found, gdk_screen_get_default());
  if (released_strut_) {
    const auto [root_width, root_height] = root_size();
    const Rect others_free = free_area(info.rect, other_struts(), root_width, root_height);
    info.work_area = work_area_without(info.work_area, *released_strut_, others_free, root_width, root_height);
  }
  return info;
}

std::uint32_t X11PanelWindow::dpi() { return monitor().dpi; }

Rect X11PanelWindow::window_rect() {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk) return Rect{};
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk, &frame);
  const int s = scale();
  return Rect{frame.x * s, frame.y * s, (frame.x + frame.width) * s, (frame.y + frame.height) * s};
}

void X11PanelWindow::move(const Rect& rect) {
  // The rectangle is the outer frame, as on Windows: the client area is what is left once
  // the window manager's decorations are taken off. A panel already in place is not asked
  // again: window managers push a moving window out of reserved space, its own included.
  const int s = scale();
  if (gtk_widget_get_mapped(GTK_WIDGET(window_)) && window_rect() == rect) {
    flush_pending_strut();
    return;
  }
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  int extra_width = 0, extra_height = 0;
  if (gdk && gtk_widget_get_mapped(GTK_WIDGET(window_))) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    extra_width = std::max(0, frame.width - gdk_window_get_width(gdk));
    extra_height = std::max(0, frame.height - gdk_window_get_height(gdk));
  }
  gtk_window_move(window_, rect.left / s, rect.top / s);
  gtk_window_resize(window_, std::max(1, rect.width() / s - extra_width), std::max(1, rect.height() / s - extra_height));
  flush_pending_strut();
}

void X11PanelWindow::flush_pending_strut() {
  if (!pending_strut_) return;
  // GTK sends the move in its next layout pass; the strut follows it, so the window
  // manager takes the move before it learns of the reserved space.
  if (strut_idle_ == 0) {
    strut_idle_ = g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer self) -> gboolean {
          auto* panel = static_cast<X11PanelWindow*>(self);
          panel->strut_idle_ = 0;
          if (panel->pending_strut_) {
            panel->write_strut(panel->pending_strut_);
            panel->pending_strut_.reset();
          }
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
  }
}

void X11PanelWindow::set_topmost(std::optional<Rect> rect) {
  gtk_window_set_keep_above(window_, TRUE);
  if (rect) move(*rect);
}

Status X11PanelWindow::show() {
  gtk_widget_show(GTK_WIDGET(window_));
  return Status::success();
}

Status X11PanelWindow::unminimize() {
  gtk_window_deiconify(window_);
  return Status::success();
}

void X11PanelWindow::hide() { gtk_widget_hide(GTK_WIDGET(window_)); }

void X11PanelWindow::set_foreground() {
  // _NET_ACTIVE_WINDOW through GDK, with the time of the click that asked for it.
  gtk_window_present_with_time(window_, gtk_get_current_event_time());
}

void X11PanelWindow::install_subclass(WindowHandle, PanelMessageHandler& handler) {
  const bool first = handler_ == nullptr;
  handler_ = &handler;
  if (!first) return;
  gtk_widget_add_events(GTK_WIDGET(window_), GDK_FOCUS_CHANGE_MASK);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(on_scale_changed), this);
  g_signal_connect(gdk_screen_get_default(), "monitors-changed", G_CALLBACK(on_monitors_changed), this);
  g_signal_connect(gdk_screen_get_default(), "size-changed", G_CALLBACK(on_monitors_changed), this);
}

gboolean X11PanelWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
  auto* panel = static_cast<X11PanelWindow*>(self);
  if (panel->handler_) {
    if (const auto window = panel->handle()) panel->handler_->on_activate(*window, false);
  }
  return FALSE;
}

gboolean X11PanelWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
  auto* panel = static_cast<X11PanelWindow*>(self);
  if (panel->handler_) {
    if (const auto window = panel->handle()) panel->handler_->on_activate(*window, true);
  }
  return FALSE;
}

void X11PanelWindow::on_scale_changed(GObject*, GParamSpec*, gpointer self) {
  auto* panel = static_cast<X11PanelWindow*>(self);
  panel->monitors_.refresh();
  if (panel->handler_) {
    if (const auto window = panel->handle()) panel->handler_->on_dpi_change(*window);
  }
}

void X11PanelWindow::on_monitors_changed(GdkScreen*, gpointer self) {
  auto* panel = static_cast<X11PanelWindow*>(self);
  panel->monitors_.refresh();
  if (panel->handler_) {
    if (const auto window = panel->handle()) panel->handler_->on_display_change(*window);
  }
}

GdkFilterReturn X11PanelWindow::on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  const auto* event = static_cast<const XEvent*>(xevent);
  if (event->type != PropertyNotify || event->xproperty.atom != atom("_NET_WORKAREA")) return GDK_FILTER_CONTINUE;
  auto* panel = static_cast<X11PanelWindow*>(self);
  panel->monitors_.refresh();
  if (panel->handler_) {
    if (const auto window = panel->handle()) panel->handler_->on_side_bar_notification(*window, kSideBarPositionChanged);
  }
  return GDK_FILTER_CONTINUE;
}

Status X11PanelWindow::post_to_ui_thread(std::function<void()> task) {
  run_on_ui_thread(std::move(task));
  return Status::success();
}

}  // namespace quorvel::platform::linux_desktop

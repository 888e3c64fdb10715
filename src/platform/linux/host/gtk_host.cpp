/*
 * Runs the program's GTK side: one panel window holding a web view, the tray, and the GApplication
 * main loop. open_host registers on the session bus, then either hands the arguments to an
 * instance already running or builds a GtkHost. The host turns window events, process signals,
 * later launches and page messages into calls on handlers_. set_handlers connects all of these but
 * the page messages, so it belongs before run(), which blocks until quit() sets the exit code.
 */
#include "platform/linux/host/gtk_host.h"

#include <glib-unix.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux/host/gdk_monitors.h"
#include "platform/linux/host/program_icon.h"
#include "platform/linux/host/ui_thread.h"
#include "platform/linux/host/x11_panel_window.h"
#include "platform/linux/linux_platform.h"
#ifdef QUORVEL_TEST_SEAM
#include "platform/linux/host/test_seam_bus.h"
#endif

namespace quorvel::platform::linux_desktop {
namespace {

constexpr int kPanelWidth = 400;
constexpr int kPanelHeight = 720;
constexpr int kPanelMinWidth = 320;
constexpr int kPanelMinHeight = 420;

GtkWindow* make_panel_window() {
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, "quorvel");
  gtk_window_set_role(window, "main");
  gtk_window_set_default_size(window, kPanelWidth, kPanelHeight);
  GdkGeometry hints{};
  hints.min_width = kPanelMinWidth;
  hints.min_height = kPanelMinHeight;
  // Only the minimum size is flagged as set; GTK ignores the other, zeroed fields of the struct.
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_keep_above(window, TRUE);
  // Not focusable until the page asks (placement switches it at run time).
  gtk_window_set_accept_focus(window, FALSE);
  gtk_window_set_focus_on_map(window, FALSE);
  if (GdkPixbuf* icon = program_icon_pixbuf()) {
    gtk_window_set_icon(window, icon);
    // The window keeps its own reference to the icon, so ours is dropped.
    g_object_unref(icon);
  }
  // Realising creates the GDK window without showing it. Without this step there would be no
  // window yet to set the functions on.
  gtk_widget_realize(GTK_WIDGET(window));
  // Every window-manager function but maximising. Some window managers (openbox) still
  // offer it; the window-state handler takes a maximised panel back.
  gdk_window_set_functions(gtk_widget_get_window(GTK_WIDGET(window)),
                           static_cast<GdkWMFunction>(GDK_FUNC_ALL | GDK_FUNC_MAXIMIZE));
  return window;
}

}  // namespace

// Takes over the caller's reference to `app`, which the destructor drops. The window itself is not
// shown here, only the view inside it.
GtkHost::GtkHost(GApplication* app, int argc, char** argv, const HostOptions& options)
    : app_(app), argc_(argc), argv_(argv) {
  window_ = make_panel_window();
  web_view_ = std::make_unique<PanelWebView>(options.developer_tools, [this](std::string_view text) {
    // handlers_ is looked up for each message, so one that comes before set_handlers is dropped
    // and replaced handlers take effect at once.
    if (handlers_.on_page_message) handlers_.on_page_message(text);
  });
  gtk_container_add(GTK_CONTAINER(window_), web_view_->widget());
  gtk_widget_show(web_view_->widget());
}

GtkHost::~GtkHost() {
  for (const guint source : terminate_sources_) {
    // An id of 0 means the source was never installed, as when set_handlers was not called.
    if (source) g_source_remove(source);
  }
  // The seam was handed the web view, and the tray uses the application's bus connection, so both
  // go before what they work on.
  close_test_seam();
  tray_.reset();
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
  window_ = nullptr;
  web_view_.reset();
  g_object_unref(app_);
}

Result<std::unique_ptr<Platform>> GtkHost::make_platform() {
  auto platform = make_linux_platform();
  if (!platform) return fail(platform.error());
  auto monitors = std::make_unique<GdkMonitors>(gdk_display_get_default());
  // Taken before the move below, which leaves `monitors` null. The object itself stays where it
  // is, so the panel window can keep using it.
  GdkMonitors& panel_monitors = *monitors;
  (*platform)->monitors = std::move(monitors);
  (*platform)->panel_window = std::make_unique<X11PanelWindow>(window_, panel_monitors);
  return std::move(*platform);
}

void GtkHost::set_handlers(HostHandlers handlers) {
  handlers_ = std::move(handlers);
  // A later call only swaps the handlers. Connecting again would make each event call its handler
  // twice.
  if (events_connected_) return;
  events_connected_ = true;
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), nullptr);
  g_signal_connect(app_, "command-line", G_CALLBACK(on_command_line), this);
  // GLib runs these callbacks from the main loop, not inside the signal handler, so they may do
  // ordinary work such as calling on_terminate.
  terminate_sources_[0] = g_unix_signal_add(SIGTERM, on_terminate, this);
  terminate_sources_[1] = g_unix_signal_add(SIGINT, on_terminate, this);
}

void GtkHost::load_page() { web_view_->load(); }

void GtkHost::deliver_to_page(const std::string& line) { web_view_->post(line); }

Status GtkHost::post_to_ui_thread(std::function<void()> task) {
  // Success means only that the task was passed on; nothing the task does is reported back.
  run_on_ui_thread(std::move(task));
  return Status::success();
}

Status GtkHost::create_tray(const std::vector<TrayMenuItem>& menu, TrayHandlers handlers) {
  // An existing tray keeps its first menu and handlers, and the new ones are dropped. To change
  // them, call remove_tray first.
  if (tray_) return Status::success();
  const TrayIcon icon = tray_icon();
  auto tray =
      SniTray::create(g_application_get_dbus_connection(app_), menu, std::move(handlers), icon.argb, icon.size);
  if (!tray) return fail(tray.error());
  tray_ = std::move(*tray);
  return Status::success();
}

void GtkHost::remove_tray() { tray_.reset(); }

bool GtkHost::has_tray() { return tray_ != nullptr; }

int GtkHost::run() {
  // The panel is not registered with the application, so without this hold the loop would end once
  // no command line was being handled. It is not released; quit() ends the loop.
  g_application_hold(app_);
  g_application_run(app_, argc_, argv_);
  // The code given to quit(), not the status g_application_run returns.
  return exit_code_;
}

void GtkHost::quit(int code) {
  exit_code_ = code;
  g_application_quit(app_);
}

Status GtkHost::open_test_seam(TestSeamHandlers handlers) {
#ifdef QUORVEL_TEST_SEAM
  test_seam_ = std::make_unique<TestSeamBus>(g_application_get_dbus_connection(app_), *web_view_, std::move(handlers));
  return Status::success();
#else
  return fail("this build has no test seam");
#endif
}

void GtkHost::close_test_seam() {
#ifdef QUORVEL_TEST_SEAM
  test_seam_.reset();
#endif
}

gboolean GtkHost::on_window_state(GtkWidget* window, GdkEventWindowState* event, gpointer) {
  // Not maximizable: a window manager that ignores the hint gets the window back.
  if (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) gtk_window_unmaximize(GTK_WINDOW(window));
  // FALSE lets GTK's own handling of the event go on.
  return FALSE;
}

gboolean GtkHost::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  // The window itself stays until the program ends; closing either hides or quits.
  auto& handlers = static_cast<GtkHost*>(self)->handlers_;
  if (handlers.on_close_requested) handlers.on_close_requested();
  // TRUE stops GTK from destroying the window, so window_ stays valid and can be shown again.
  return TRUE;
}

gboolean GtkHost::on_terminate(gpointer self) {
  auto& handlers = static_cast<GtkHost*>(self)->handlers_;
  if (handlers.on_terminate) handlers.on_terminate();
  // Keeping the source means a second signal is handled too, and the id is still valid when the
  // destructor removes it.
  return G_SOURCE_CONTINUE;
}

int GtkHost::on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer self) {
  // The first instance's own arguments (--autostart, or a link the system started it
  // with) are not looked at: the page is not there yet to take a link.
  if (!g_application_command_line_get_is_remote(command_line)) return 0;
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
  std::vector<std::string> arguments;
  // Argument 0 is the program's name and is skipped. The rest are copied because the array is
  // freed next.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  g_strfreev(argv);
  auto& handlers = static_cast<GtkHost*>(self)->handlers_;
  if (handlers.on_second_launch) handlers.on_second_launch(arguments);
  // This becomes the exit status of the other process, which open_host there returns in
  // HandedOver.
  return 0;
}

}  // namespace quorvel::platform::linux_desktop

namespace quorvel::platform {

// The checks run in a fixed order: bus, other instance, display. A second launch therefore hands
// over before GTK is initialised. Each path that makes no host drops the reference to `app`.
Result<std::variant<std::unique_ptr<Host>, HandedOver>> open_host(int argc, char** argv,
                                                                   const HostOptions& options) {
  using linux_desktop::kApplicationId;
  // The program speaks X11 (struts, focus hints, the shortcut's key grab).
  gdk_set_allowed_backends("x11");
  GApplication* app = g_application_new(kApplicationId, G_APPLICATION_HANDLES_COMMAND_LINE);
  GError* error = nullptr;
  if (!g_application_register(app, nullptr, &error)) {
    // The message is copied before the error that owns it is freed.
    const std::string reason = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    g_object_unref(app);
    return fail("the session bus refused the program: " + reason);
  }
  // Registering also succeeds without a session bus, but then no other instance could be found, so
  // the connection is checked on its own.
  if (g_application_get_dbus_connection(app) == nullptr) {
    g_object_unref(app);
    return fail("there is no session bus (DBUS_SESSION_BUS_ADDRESS)");
  }
  if (g_application_get_is_remote(app)) {
    // Another instance runs: it gets our arguments and shows its panel.
    const int status = g_application_run(app, argc, argv);
    g_object_unref(app);
    return std::variant<std::unique_ptr<Host>, HandedOver>(HandedOver{status});
  }
  // GTK takes its own options out of argc and argv here; the host gets what is left.
  if (!gtk_init_check(&argc, &argv)) {
    g_object_unref(app);
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY is reported like one that is not set.
    return fail(display && *display ? std::string("cannot open the X display ") + display
                                    : std::string("there is no X display (DISPLAY is not set)"));
  }
  return std::variant<std::unique_ptr<Host>, HandedOver>(
      std::make_unique<linux_desktop::GtkHost>(app, argc, argv, options));
}

// A desktop session keeps each program's standard error in its journal; without a display
// (the usual reason the start failed) no dialog could show it anyway.
void show_start_failure(const std::string&) {}

}  // namespace quorvel::platform

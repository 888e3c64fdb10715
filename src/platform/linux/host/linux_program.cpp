/*
 * Starts the program's one instance, or passes the arguments to the instance already running, and
 * drives the main loop until the shell's quit ends it. run_program registers the application
 * first, since that decides which of the two happens; set_up then fills a single Running object,
 * and tear_down empties it after a normal run and a failed start alike. Page text travels from the
 * web view through the channel to the registry, and the channel's JSON goes back through the web
 * view. The delete, command-line and signal callbacks hold a plain pointer to that object, so it
 * has to outlive the loop.
 */
#include "platform/linux/host/linux_program.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/build_config.h"
#include "app/command_table.h"
#include "app/lifecycle.h"
#include "app/services.h"
#include "app/tray.h"
#include "bridge/async_runtime.h"
#include "bridge/registry.h"
#include "common/trace.h"
#include "platform/linux/host/gdk_monitors.h"
#include "platform/linux/host/page_assets.h"
#include "platform/linux/host/page_channel.h"
#include "platform/linux/host/panel_web_view.h"
#include "platform/linux/host/program_icon.h"
#include "platform/linux/host/sni_tray.h"
#include "platform/linux/host/x11_panel_window.h"
#include "platform/linux/linux_platform.h"
#ifdef QUORVEL_TEST_SEAM
#include "platform/linux/host/test_seam.h"
#endif

namespace quorvel::platform::linux_desktop {
namespace {

constexpr int kPanelWidth = 400;
constexpr int kPanelHeight = 720;
constexpr int kPanelMinWidth = 320;
constexpr int kPanelMinHeight = 420;

int start_failure(const std::string& reason) {
  std::cerr << "quorvel failed to start: " << reason << std::endl;
  return 1;
}

// quit stores the code before it stops the loop, and run_program reads it back once the loop has
// returned. The application is borrowed: run_program holds the reference and drops it after the
// shell is gone.
class GtkShell final : public Shell {
 public:
  explicit GtkShell(GApplication* app) : app_(app) {}

  Status create_tray(const std::vector<TrayMenuItem>& menu, TrayHandlers handlers) override {
    // A second call while a tray exists succeeds but keeps the first tray; the new menu and
    // handlers are dropped.
    if (tray_) return Status::success();
    const TrayIcon icon = tray_icon();
    auto tray = SniTray::create(g_application_get_dbus_connection(app_), menu, std::move(handlers),
                                icon.argb, icon.size);
    if (!tray) return fail(tray.error());
    tray_ = std::move(*tray);
    return Status::success();
  }
  void remove_tray() override { tray_.reset(); }
  bool has_tray() override { return tray_ != nullptr; }
  void quit(int code) override {
    exit_code_ = code;
    g_application_quit(app_);
  }
  int exit_code() const { return exit_code_; }

 private:
  GApplication* app_;
  std::unique_ptr<SniTray> tray_;
  int exit_code_ = 0;
};

// The window comes back realized but not shown, and tear_down destroys it. From its default 400 ×
// 720 it can be shrunk to 320 × 420, that is by at most 80 and 300 pixels.
GtkWindow* make_panel_window() {
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, "quorvel");
  gtk_window_set_role(window, "main");
  gtk_window_set_default_size(window, kPanelWidth, kPanelHeight);
  GdkGeometry hints{};
  hints.min_width = kPanelMinWidth;
  hints.min_height = kPanelMinHeight;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_keep_above(window, TRUE);
  // Not focusable until the page asks (placement switches it at run time).
  gtk_window_set_accept_focus(window, FALSE);
  gtk_window_set_focus_on_map(window, FALSE);
  if (GdkPixbuf* icon = program_icon_pixbuf()) {
    gtk_window_set_icon(window, icon);
    g_object_unref(icon);
  }
  // Realizing creates the GdkWindow; before that, gtk_widget_get_window returns null and the call
  // below would have nothing to act on.
  gtk_widget_realize(GTK_WIDGET(window));
  // Every window-manager function but maximising, listed one by one: some window managers
  // (openbox among them) ignore the "all but these" form and would still offer it.
  gdk_window_set_functions(gtk_widget_get_window(GTK_WIDGET(window)),
                           static_cast<GdkWMFunction>(GDK_FUNC_RESIZE | GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE |
                                                      GDK_FUNC_CLOSE));
  return window;
}

// Everything the running instance owns, built in the order start-up needs it and torn
// down in reverse.
struct Running {
  explicit Running(GApplication* app) : shell(app) {}

  GtkShell shell;
  GtkWindow* window = nullptr;
  std::unique_ptr<PanelWebView> web_view;
  std::unique_ptr<PageChannel> channel;
  // Borrowed: platform->monitors owns the object, so this pointer is dead once platform is reset.
  GdkMonitors* monitors = nullptr;
  std::unique_ptr<Platform> platform;
  bridge::AsyncRuntime runtime;
  bridge::Registry registry{runtime};
  std::unique_ptr<app::Services> services;
  std::unique_ptr<app::Lifecycle> lifecycle;
#ifdef QUORVEL_TEST_SEAM
  std::unique_ptr<TestSeam> test_seam;
#endif
};

gboolean on_window_state(GtkWidget* window, GdkEventWindowState* event, gpointer) {
  // Not maximizable: a window manager that ignores the hint gets the window back.
  if (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) gtk_window_unmaximize(GTK_WINDOW(window));
  return FALSE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  // The window itself stays until the program ends; closing either hides or quits.
  static_cast<Running*>(data)->lifecycle->close_requested();
  // TRUE stops GTK's default handler, which would destroy the window.
  return TRUE;
}

// However the quit goes (a cleanup or a teardown that waits on something that never
// answers), a SIGTERM ends the program.
constexpr auto kQuitGrace = std::chrono::seconds(10);

// GLib calls this from the main loop, not in signal context, so starting a thread and calling the
// lifecycle are allowed here. The once flag arms a single deadline: with a SIGTERM at 0 s and a
// SIGINT at 4 s, the second signal calls quit again but the deadline stays at 10 s.
gboolean on_terminate(gpointer data) {
  static std::once_flag armed;
  std::call_once(armed, [] {
    std::thread([] {
      std::this_thread::sleep_for(kQuitGrace);
      quorvel::trace("quitting did not end the program within 10 s; ending it now");
      // _Exit skips destructors and atexit handlers, which could block on the very thing that is
      // stuck.
      std::_Exit(1);
    }).detach();
  });
  static_cast<Running*>(data)->lifecycle->quit();
  return G_SOURCE_CONTINUE;
}

int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) {
  // The first instance's own arguments (--autostart, or a link the system started it
  // with) are not looked at: the page is not there yet to take a link.
  if (!g_application_command_line_get_is_remote(command_line)) return 0;
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  g_strfreev(argv);
  static_cast<Running*>(data)->lifecycle->second_launch(arguments);
  return 0;
}

// An error returns at once and leaves running half filled; run_program then calls tear_down on it.
// The signals are connected only after the lifecycle exists, because on_delete, on_terminate and
// on_command_line use it without a null check.
Status set_up(Running& running, GApplication* app) {
  running.window = make_panel_window();
  const bool developer_tools = std::string_view(build::kBuildEnv) == "dev";
  // Channel and web view need each other, so the channel comes first and looks the view up on each
  // call; JSON sent while there is no view is dropped.
  running.channel = std::make_unique<PageChannel>([&running](const std::string& json) {
    if (running.web_view) running.web_view->post(json);
  });
  running.web_view = std::make_unique<PanelWebView>(developer_tools, [&running](std::string_view text) {
    running.channel->handle_request(text, running.registry);
  });
  gtk_container_add(GTK_CONTAINER(running.window), running.web_view->widget());
  gtk_widget_show(running.web_view->widget());

  auto platform = make_linux_platform();
  if (!platform) return fail(platform.error());
  running.platform = std::move(*platform);
  auto monitors = std::make_unique<GdkMonitors>(gdk_display_get_default());
  running.monitors = monitors.get();
  running.platform->monitors = std::move(monitors);
  running.platform->panel_window = std::make_unique<X11PanelWindow>(running.window, *running.monitors);
  if (!running.platform->panel_window->handle()) return fail("the panel window is missing");

  running.services = app::start_services(*running.platform, *running.channel);
  running.lifecycle = std::make_unique<app::Lifecycle>(*running.services, running.shell);
  app::register_commands(running.registry, *running.services);
  app::add_tray_commands(running.registry, running.services->settings.get(), &running.shell,
                         running.lifecycle->tray_actions());
#ifdef QUORVEL_TEST_SEAM
  running.test_seam = std::make_unique<TestSeam>(g_application_get_dbus_connection(app), *running.web_view,
                                                 *running.channel, *running.services, running.registry);
#endif
  if (Status ready = running.lifecycle->setup(running.runtime); !ready) return ready;

  g_signal_connect(running.window, "delete-event", G_CALLBACK(on_delete), &running);
  g_signal_connect(running.window, "window-state-event", G_CALLBACK(on_window_state), nullptr);
  g_signal_connect(app, "command-line", G_CALLBACK(on_command_line), &running);
  g_unix_signal_add(SIGTERM, on_terminate, &running);
  g_unix_signal_add(SIGINT, on_terminate, &running);
  // Loading comes last so that the commands are registered and the lifecycle is set up before page
  // script can call them.
  running.web_view->load();
  return Status::success();
}

// Serves a half-built Running too, hence the null checks. The lifecycle cleans up first, while
// channel, runtime and services are still there, and is freed before the services it was built on.
void tear_down(Running& running) {
  if (running.lifecycle) running.lifecycle->shutdown_cleanup();
  if (running.channel) running.channel->close();
#ifdef QUORVEL_TEST_SEAM
  running.test_seam.reset();
#endif
  running.shell.remove_tray();
  // Calls still in flight answer into the closed channel.
  running.runtime.shutdown();
  running.lifecycle.reset();
  running.services.reset();
  // The panel window's placement goes before the window it follows.
  running.platform.reset();
  // Destroying the window drops the container's reference to the view; PanelWebView holds its own,
  // so its destructor below still has a live object to disconnect from.
  if (running.window) gtk_widget_destroy(GTK_WIDGET(running.window));
  running.window = nullptr;
  running.web_view.reset();
}

}  // namespace

int run_program(int argc, char** argv) {
  // The program speaks X11 (struts, focus hints, the shortcut's key grab).
  gdk_set_allowed_backends("x11");
  GApplication* app = g_application_new(kApplicationId, G_APPLICATION_HANDLES_COMMAND_LINE);
  GError* error = nullptr;
  if (!g_application_register(app, nullptr, &error)) {
    const std::string reason = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    g_object_unref(app);
    return start_failure("the session bus refused the program: " + reason);
  }
  // Registration also succeeds without a bus, and then nothing would keep a second instance out
  // and the tray would have no connection.
  if (g_application_get_dbus_connection(app) == nullptr) {
    g_object_unref(app);
    return start_failure("there is no session bus (DBUS_SESSION_BUS_ADDRESS)");
  }
  if (g_application_get_is_remote(app)) {
    // Another instance runs: it gets our arguments and shows its panel.
    const int status = g_application_run(app, argc, argv);
    g_object_unref(app);
    return status;
  }
  if (!gtk_init_check(&argc, &argv)) {
    g_object_unref(app);
    const char* display = std::getenv("DISPLAY");
    return start_failure(display && *display ? std::string("cannot open the X display ") + display
                                             : std::string("there is no X display (DISPLAY is not set)"));
  }

  int status = 0;
  {
    // The inner scope destroys running, whose shell borrows app, before the last unref below.
    Running running(app);
    if (Status ready = set_up(running, app); !ready) {
      tear_down(running);
      g_object_unref(app);
      return start_failure(ready.error());
    }
    // No window is attached to this GApplication, so without the hold its use count would fall to
    // zero once the command line is handled and g_application_run would return.
    g_application_hold(app);
    g_application_run(app, argc, argv);
    tear_down(running);
    status = running.shell.exit_code();
  }
  g_object_unref(app);
  return status;
}

}  // namespace quorvel::platform::linux_desktop

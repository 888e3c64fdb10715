#pragma once
// The program's host on an X11 desktop: a GApplication whose identifier on the session bus
// is the single-instance lock (a second launch hands its arguments over and exits 0), the
// panel window (GTK) with the page in a WebKitGTK view, the tray icon as a
// StatusNotifierItem, SIGTERM and SIGINT as the request to end, and in test and dev builds
// the test seam on the bus. platform::open_host opens it. UI thread only, except
// post_to_ui_thread.

#include <gtk/gtk.h>

#include <memory>

#include "platform/api/host.h"
#include "platform/linux/host/panel_web_view.h"
#include "platform/linux/host/sni_tray.h"

namespace quorvel::platform::linux_desktop {

inline constexpr char kApplicationId[] = "app.quorvel.Panel";

class TestSeamBus;

class GtkHost final : public Host {
 public:
  // `app` is registered as the primary instance and GTK is initialised; the host owns both
  // from here.
  GtkHost(GApplication* app, int argc, char** argv, const HostOptions& options);
  ~GtkHost() override;
  GtkHost(const GtkHost&) = delete;
  GtkHost& operator=(const GtkHost&) = delete;

  Result<std::unique_ptr<Platform>> make_platform() override;
  void set_handlers(HostHandlers handlers) override;
  void load_page() override;
  void deliver_to_page(const std::string& line) override;
  Status post_to_ui_thread(std::function<void()> task) override;
  Status create_tray(const std::vector<TrayMenuItem>& menu, TrayHandlers handlers) override;
  void remove_tray() override;
  bool has_tray() override;
  int run() override;
  void quit(int code) override;
  Status open_test_seam(TestSeamHandlers handlers) override;
  void close_test_seam() override;

 private:
  static gboolean on_window_state(GtkWidget* window, GdkEventWindowState* event, gpointer);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_terminate(gpointer self);
  static int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer self);

  GApplication* app_;
  int argc_;
  char** argv_;
  GtkWindow* window_ = nullptr;
  std::unique_ptr<PanelWebView> web_view_;
  std::unique_ptr<SniTray> tray_;
#ifdef QUORVEL_TEST_SEAM
  std::unique_ptr<TestSeamBus> test_seam_;
#endif
  HostHandlers handlers_;
  bool events_connected_ = false;
  guint terminate_sources_[2] = {0, 0};
  int exit_code_ = 0;
};

}  // namespace quorvel::platform::linux_desktop

#pragma once
// The running program's life after its services have started: the rest of setup (the
// sign-in link scheme, tray, first-run registration), the tray's entries, closing the panel, a second launch with
// its sign-in links, and quitting. Everything here runs on the UI thread.

#include <string>
#include <vector>

#include "app/services.h"
#include "app/tray.h"
#include "bridge/async_runtime.h"
#include "platform/api/host.h"

namespace quorvel::app {

class Lifecycle {
 public:
  Lifecycle(Services& services, platform::Host& host) : services_(services), host_(host) {}

  // Registers the `quorvel` link scheme for this program (a failure is only traced),
  // creates the tray icon when `tray` is on (a failure fails setup), does the first-run
  // registration, then starts updates: the updater installs with this lifecycle's
  // shutdown cleanup, what earlier updates left is tidied, and the daily check starts on
  // `runtime` when updates are configured and the installation is not managed.
  Status setup(bridge::AsyncRuntime& runtime);

  // What the tray's entries do; also set_tray's icon.
  TrayActions tray_actions();

  // Shows the panel without focusing it, at its dock position.
  void show_panel();
  // Shows the panel, then tells the page to open its settings.
  void open_settings();
  // The shutdown cleanup, then the end of the event loop with exit code 0.
  void quit();

  // The panel's close request. With the tray on the panel hides (giving its docked space
  // back) and false is answered; with it off the shutdown cleanup runs and true lets the
  // window close, which ends the program.
  bool close_requested();

  // Another launch handed over its arguments: sign-in links go to the page, then the
  // panel shows.
  void second_launch(const std::vector<std::string>& arguments);

  // Gives the clipboard and the docked space back and stops the program's threads. Runs
  // once; later calls do nothing.
  void shutdown_cleanup();

 private:
  void start_updates(bridge::AsyncRuntime& runtime);

  Services& services_;
  platform::Host& host_;
  bool cleaned_up_ = false;
};

}  // namespace quorvel::app

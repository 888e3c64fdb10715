#pragma once
// The web-view host the program runs in: one process per user session, the panel window
// with the page loaded from the program's own files under its content security policy,
// the page's messages both ways, the UI thread's event loop, the tray icon and quitting.
// The program (src/app) is written once against this; each desktop brings one host.
// Every call is made on the UI thread except post_to_ui_thread.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/result.h"
#include "platform/api/platform.h"

namespace quorvel::platform {

// One tray menu entry; an empty id is a separator.
struct TrayMenuItem {
  std::string id;
  std::string text;
};

struct TrayHandlers {
  // A menu entry was chosen, by its id.
  std::function<void(const std::string& id)> on_item;
  // The icon itself was activated (a left click where the tray host tells one).
  std::function<void()> on_activate;
};

// What the host tells the program, always on the UI thread. An empty handler is not called.
struct HostHandlers {
  // One message from the page: its text, as the page sent it.
  std::function<void(std::string_view text)> on_page_message;
  // Another launch of the program handed over its arguments (without the program's name).
  std::function<void(const std::vector<std::string>& arguments)> on_second_launch;
  // The user asked to close the panel. True lets it close; the window itself stays until the
  // program ends either way.
  std::function<bool()> on_close_requested;
  // The system or the user asks the program to end (a termination signal, the session ending).
  std::function<void()> on_terminate;
  // The host can no longer show the page (its web view could not be made): the program ends
  // and says why, as a start that failed does.
  std::function<void(const std::string& reason)> on_failure;
};

// A test driver's requests, carried by the host's own channel in test and dev builds only.
struct TestSeamHandlers {
  // Hands a page message to the page; `reply` gets the page's answer as JSON text, or a
  // failure when the program ends first. A message that cannot be sent fails at once.
  using Reply = std::function<void(Result<std::string> answer)>;
  std::function<Status(std::string_view message, Reply reply)> send;
  // Every event emitted so far as JSON text, [[name, payload], …].
  std::function<std::string()> events;
  // When the page's first request arrived as JSON text (null before).
  std::function<std::string()> first_request;
};

class Host {
 public:
  virtual ~Host() = default;

  // The desktop's facilities, with this host's panel window and monitors. Called once.
  virtual Result<std::unique_ptr<Platform>> make_platform() = 0;

  virtual void set_handlers(HostHandlers handlers) = 0;

  // Loads the page into the panel's web view from the program's own files, served with the
  // content security policy; the view loads nothing else.
  virtual void load_page() = 0;
  // Hands one line (a JSON answer or event) to the page.
  virtual void deliver_to_page(const std::string& line) = 0;

  // Runs the task on the UI thread after the current turn, in the order posted; any thread.
  // Fails with the host's text when the UI thread cannot be reached.
  virtual Status post_to_ui_thread(std::function<void()> task) = 0;

  // Creates the tray icon with the program's icon and the menu; does nothing when it
  // already exists. Fails with the tray's own text.
  virtual Status create_tray(const std::vector<TrayMenuItem>& menu, TrayHandlers handlers) = 0;
  virtual void remove_tray() = 0;
  virtual bool has_tray() = 0;

  // Runs the event loop until quit; answers the exit code quit was given.
  virtual int run() = 0;
  // Ends the event loop after the current turn; the process then exits with `code`.
  virtual void quit(int code) = 0;

  // Opens the test seam on the host's channel (test and dev builds); fails where the host
  // has none. Closing it fails nothing that is waiting: the handlers' owner answers those.
  virtual Status open_test_seam(TestSeamHandlers handlers) = 0;
  virtual void close_test_seam() = 0;
};

struct HostOptions {
  // The web view's context menu and inspector (dev builds only).
  bool developer_tools = false;
};

// The program already runs in this session: this launch handed its arguments over to it.
struct HandedOver {
  int exit_code = 0;
};

// Opens this process's host: the single-instance check first, then the display and the
// panel window with its (not yet loaded) web view. Fails with the reason the program
// cannot start. Each desktop's host library defines it.
Result<std::variant<std::unique_ptr<Host>, HandedOver>> open_host(int argc, char** argv,
                                                                   const HostOptions& options);

// Shows the user `text`, why the program could not start, where standard error reaches
// nobody (a program started from the desktop or at sign-in); the text is on standard error
// already. Each desktop's host library defines it.
void show_start_failure(const std::string& text);

}  // namespace quorvel::platform

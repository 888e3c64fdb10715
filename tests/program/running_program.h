#pragma once
// The real quorvel program started in the test's desktop session (its own settings,
// vault and autostart folders), found through X11 queries and driven through the test
// seam on the session bus.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/json.h"
#include "support/temp_folder.h"

namespace quorvel::testing {

// The folders one program run keeps its files in.
struct ProgramHome {
  TempFolder folder;
  std::filesystem::path settings_file() const { return folder / "roaming" / "quorvel" / "settings.json"; }
  std::filesystem::path autostart_entry() const { return folder / "config" / "autostart" / "quorvel.desktop"; }
  std::map<std::string, std::string> env() const;
};

// What the window manager is told about the panel window.
struct WindowFacts {
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool takes_focus = true;  // WM_HINTS input
  bool above = false;       // _NET_WM_STATE_ABOVE
  bool maximised = false;   // _NET_WM_STATE_MAXIMIZED_HORZ or _VERT
};

class RunningProgram {
 public:
  explicit RunningProgram(const ProgramHome& home, std::vector<std::string> args = {});
  // Ends the program (SIGKILL) if the test left it running.
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  pid_t pid() const { return pid_; }

  // Waits until the panel window is mapped and the page has answered; false on time-out.
  bool wait_until_ready(std::chrono::milliseconds timeout = std::chrono::seconds(30));

  // The program's top-level X windows titled "quorvel".
  std::vector<unsigned long> windows() const;
  bool window_viewable() const;
  WindowFacts window_facts() const;
  // Asks the window manager to maximise the panel, as its title bar's button does.
  void request_maximise() const;
  // The panel's _NET_WM_STRUT_PARTIAL (twelve values), empty when it reserves nothing.
  std::vector<long> strut() const;
  // The panel's outer frame on the root window: left, top, right, bottom.
  std::vector<int> frame() const;
  // Hands one command to the program as the page would, without waiting for its answer.
  void post_command(const std::string& command, const Json& args) const;

  // The test seam: Evaluate answers the script's value as JSON; Send a page message's reply.
  Json evaluate(const std::string& script) const;
  Json send(const Json& message) const;
  // [[name, payload], …] of every event emitted so far.
  Json events() const;
  // Steady-clock milliseconds when the page's first command reached the program.
  std::optional<long long> first_request_ms() const;

  // Waits until an event of that name has been emitted at least `count` times.
  bool wait_for_event(const std::string& name, std::size_t count = 1,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  // Asks the window manager to close the panel, as its close button does.
  void request_close() const;

  // Sends the signal, then waits for the exit; the exit code, or nullopt on time-out.
  std::optional<int> signal_and_wait(int signal, std::chrono::milliseconds timeout = std::chrono::seconds(15));
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout = std::chrono::seconds(15));

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

// One method call on the session bus; the reply as text (GVariant's printed form), or the
// error's message after "error: ".
std::string call_bus(const std::string& destination, const std::string& path, const std::string& interface_name,
                     const std::string& method, const std::string& arguments = "()");

// Whether some connection owns the name on the session bus.
bool bus_name_owned(const std::string& name);

// Every top-level window titled "quorvel" on the display, whoever owns it.
std::vector<unsigned long> quorvel_windows();

// Polls `check` every 50 ms until it holds or the time is up.
template <typename Check>
bool eventually(Check check, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!check()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace quorvel::testing

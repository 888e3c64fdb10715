/*
 * Spawns the quorvel executable with redirected folders, then watches and steers it from outside
 * along two channels. The X11 side opens a short-lived display connection per query and picks out
 * windows by title and process id; the D-Bus side calls a test object by a fixed bus name, so
 * whichever process owns that name answers. The process id ties the window queries, signals and
 * exit wait together, and the stored exit code marks the child as already reaped. Window queries
 * give empty or default results when nothing is found, while seam calls throw, so a test should
 * wait for readiness before using the seam.
 */
#include "program/running_program.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace quorvel::testing {
namespace {

// Bus name, object path and interface that seam_call addresses; the program has to export the same
// three on the same session bus.
constexpr char kAppId[] = "app.quorvel.Panel";
constexpr char kSeamPath[] = "/app/quorvel/Panel/TestSeam";
constexpr char kSeamInterface[] = "app.quorvel.TestSeam";

// Ties one X connection to a scope, so the early returns in the queries below still close it. The
// display may be null when the server can't be reached, which is why each user checks it first.
struct XDisplay {
  XDisplay() : display(XOpenDisplay(nullptr)) {}
  ~XDisplay() {
    if (display) XCloseDisplay(display);
  }
  Display* display;
};

// Reads the list that the window manager keeps on the root window, so the result is empty when no
// window manager publishes it. Up to 4096 windows are read.
std::vector<Window> client_windows(Display* display) {
  std::vector<Window> out;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_CLIENT_LIST", False), 0,
                         4096, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success && data) {
    // Xlib hands back 32-bit-format properties as an array of C longs, even where long has 64
    // bits, so the data can be read as Window values directly. The same holds for the casts to
    // long and Atom further down.
    const auto* windows = reinterpret_cast<const Window*>(data);
    out.assign(windows, windows + count);
    XFree(data);
  }
  return out;
}

// Gives the property's value only when exactly one CARDINAL came back; a missing property or one
// of another type yields nullopt instead of a misleading zero.
std::optional<long> cardinal(Display* display, Window window, const char* name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<long> value;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success && data && count == 1) {
    value = *reinterpret_cast<const long*>(data);
  }
  // Xlib may allocate a buffer even when it holds no items, so it is freed outside the success
  // branch.
  if (data) XFree(data);
  return value;
}

// The title must equal "quorvel" exactly. With an owner given, the window's _NET_WM_PID must match
// too; nullopt accepts windows of any process.
std::vector<Window> titled_quorvel(Display* display, std::optional<pid_t> owner) {
  std::vector<Window> found;
  for (Window window : client_windows(display)) {
    char* name = nullptr;
    const bool titled = XFetchName(display, window, &name) && name && std::strcmp(name, "quorvel") == 0;
    if (name) XFree(name);
    if (!titled) continue;
    // An empty optional compares unequal to any value, so a window that doesn't state its process
    // id is skipped here.
    if (owner && cardinal(display, window, "_NET_WM_PID") != *owner) continue;
    found.push_back(window);
  }
  return found;
}

// Blocks until the seam replies with a single string or the timeout passes, and turns a missing
// bus, a D-Bus error or a reply of another type into std::runtime_error. The call takes over the
// floating reference of the parameters, so callers pass a fresh g_variant_new and don't release
// it.
std::string seam_call(const char* method, GVariant* parameters, int timeout_ms = 20000) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) throw std::runtime_error(error ? error->message : "no session bus");
  GVariant* reply = g_dbus_connection_call_sync(bus, kAppId, kSeamPath, kSeamInterface, method, parameters,
                                                G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr,
                                                &error);
  g_object_unref(bus);
  if (!reply) {
    // The message is copied before the GError that owns it is freed.
    const std::string message = error ? error->message : "the seam did not answer";
    if (error) g_error_free(error);
    throw std::runtime_error(message);
  }
  const gchar* text = nullptr;
  // "&s" borrows a pointer into the reply instead of copying, so the text must be copied into the
  // string before the reply is released.
  g_variant_get(reply, "(&s)", &text);
  std::string out = text ? text : "";
  g_variant_unref(reply);
  return out;
}

}  // namespace

// These values must stay in step with settings_file, which looks under "roaming", and
// autostart_entry, which looks under "config"; otherwise tests would inspect paths the program was
// not pointed to.
std::map<std::string, std::string> ProgramHome::env() const {
  return {{"APPDATA", (folder / "roaming").string()},
          {"LOCALAPPDATA", (folder / "local").string()},
          {"XDG_CONFIG_HOME", (folder / "config").string()},
          {"XDG_DATA_HOME", (folder / "data").string()}};
}

RunningProgram::RunningProgram(const ProgramHome& home, std::vector<std::string> args) {
  std::map<std::string, std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    // Splits at the first equals sign, so "A=b=c" becomes name "A" with value "b=c".
    const auto equals = text.find('=');
    if (equals != std::string::npos) env[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // Applied after the inherited environment so that the test's folders win; the map keeps one
  // value per name, so the child never sees two competing entries.
  for (const auto& [name, value] : home.env()) env[name] = value;
  std::vector<std::string> env_text;
  for (const auto& [name, value] : env) env_text.push_back(name + "=" + value);
  std::vector<char*> envp;
  // The pointers refer into env_text, so it must be complete before they are taken: a later
  // push_back could move the strings. The argument list below is built in the same order for the
  // same reason.
  for (auto& text : env_text) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_text{QUORVEL_PROGRAM_EXE};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& text : argv_text) argv.push_back(text.data());
  argv.push_back(nullptr);
  // posix_spawn takes the path as it is, without searching PATH. A failed start doesn't throw; it
  // leaves the process id at -1, which wait_until_ready and the destructor check.
  if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
}

RunningProgram::~RunningProgram() {
  // Once an exit code is stored the child has been reaped and its id may be reused, so signalling
  // it could hit an unrelated process. Otherwise the blocking waitpid after SIGKILL collects the
  // child and leaves no zombie.
  if (pid_ > 0 && !exit_code_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool RunningProgram::wait_until_ready(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return false;
  // The deadline is checked between polls only, and one evaluate call may block for up to 20
  // seconds, so the total wait can run past the timeout.
  return eventually(
      [&] {
        if (!window_viewable()) return false;
        try {
          // Without a root element the optional chain gives undefined, and undefined > 0 is false,
          // so a page that has not rendered any text counts as not ready.
          return evaluate("return document.getElementById('root')?.textContent?.length > 0") == Json(true);
        } catch (const std::exception&) {
          // The seam may not be on the bus yet while the program starts, so a failed call means
          // "try again" rather than a failed test.
          return false;
        }
      },
      timeout);
}

std::vector<unsigned long> RunningProgram::windows() const {
  XDisplay x;
  if (!x.display) return {};
  const auto found = titled_quorvel(x.display, pid_);
  return {found.begin(), found.end()};
}

bool RunningProgram::window_viewable() const {
  XDisplay x;
  if (!x.display) return false;
  for (Window window : titled_quorvel(x.display, pid_)) {
    XWindowAttributes attributes{};
    // A window is viewable only when it and its ancestors are mapped, which is stricter than
    // merely being in the client list.
    if (XGetWindowAttributes(x.display, window, &attributes) && attributes.map_state == IsViewable) return true;
  }
  return false;
}

// Describes the first matching window. With no display or no window the defaults come back, so a
// width of 0 tells the caller that nothing was found.
WindowFacts RunningProgram::window_facts() const {
  WindowFacts facts;
  XDisplay x;
  if (!x.display) return facts;
  const auto windows = titled_quorvel(x.display, pid_);
  if (windows.empty()) return facts;
  const Window window = windows.front();
  XWindowAttributes attributes{};
  XGetWindowAttributes(x.display, window, &attributes);
  facts.width = attributes.width;
  facts.height = attributes.height;
  XSizeHints hints{};
  long supplied = 0;
  // The minimum size counts only if the window set the PMinSize flag; otherwise both fields stay
  // 0.
  if (XGetWMNormalHints(x.display, window, &hints, &supplied) && (hints.flags & PMinSize)) {
    facts.min_width = hints.min_width;
    facts.min_height = hints.min_height;
  }
  if (XWMHints* wm_hints = XGetWMHints(x.display, window)) {
    // A window that gives no input hint is taken to accept focus; only an explicit false clears
    // the field.
    facts.takes_focus = !(wm_hints->flags & InputHint) || wm_hints->input;
    XFree(wm_hints);
  }
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom above = XInternAtom(x.display, "_NET_WM_STATE_ABOVE", False);
  if (XGetWindowProperty(x.display, window, XInternAtom(x.display, "_NET_WM_STATE", False), 0, 32, False, XA_ATOM,
                         &type, &format, &count, &after, &data) == Success && data) {
    const Atom horizontally = XInternAtom(x.display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    const Atom vertically = XInternAtom(x.display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    for (unsigned long i = 0; i < count; ++i) {
      const Atom state = reinterpret_cast<const Atom*>(data)[i];
      facts.above |= state == above;
      // Either direction is enough, so a window maximised only vertically is also reported as
      // maximised.
      facts.maximised |= state == horizontally || state == vertically;
    }
  }
  if (data) XFree(data);
  return facts;
}

void RunningProgram::request_maximise() const {
  XDisplay x;
  if (!x.display) return;
  const auto windows = titled_quorvel(x.display, pid_);
  if (windows.empty()) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = windows.front();
  event.xclient.message_type = XInternAtom(x.display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;  // add
  event.xclient.data.l[1] = static_cast<long>(XInternAtom(x.display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  event.xclient.data.l[2] = static_cast<long>(XInternAtom(x.display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  event.xclient.data.l[3] = 2;  // from a pager or a title bar: the user's own request
  // The message goes to the root window with the substructure masks because that is where a window
  // manager listens for such requests. It is only a request: the state may change later or not at
  // all, so poll window_facts for the outcome.
  XSendEvent(x.display, DefaultRootWindow(x.display), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  XFlush(x.display);
}

std::vector<long> RunningProgram::strut() const {
  std::vector<long> values;
  XDisplay x;
  if (!x.display) return values;
  const auto windows = titled_quorvel(x.display, pid_);
  if (windows.empty()) return values;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x.display, windows.front(), XInternAtom(x.display, "_NET_WM_STRUT_PARTIAL", False), 0, 12,
                         False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success && data) {
    const auto* longs = reinterpret_cast<const long*>(data);
    values.assign(longs, longs + count);
  }
  if (data) XFree(data);
  return values;
}

std::vector<int> RunningProgram::frame() const {
  XDisplay x;
  if (!x.display) return {};
  const auto windows = titled_quorvel(x.display, pid_);
  if (windows.empty()) return {};
  // The frame is the client's ancestor just below the root.
  Window window = windows.front();
  // Climbs until the parent is the root. If the window manager doesn't reparent, the loop stops at
  // once and the client window serves as its own frame.
  while (true) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x.display, window, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    if (parent == root || parent == 0) break;
    window = parent;
  }
  XWindowAttributes attributes{};
  XGetWindowAttributes(x.display, window, &attributes);
  // The position is that of the border's outer corner, while width and height leave the border
  // out, so it is added twice. With x 100, width 400 and border 2, the right edge is 100 + 400 + 4
  // = 504.
  return {attributes.x, attributes.y, attributes.x + attributes.width + 2 * attributes.border_width,
          attributes.y + attributes.height + 2 * attributes.border_width};
}

void RunningProgram::post_command(const std::string& command, const Json& args) const {
  // The id is derived from the command name and falls between 900000 and 900999, so repeating a
  // command repeats its id.
  const Json message = {{"id", 900000 + static_cast<int>(std::hash<std::string>{}(command) % 1000)},
                        {"cmd", command},
                        {"args", args}};
  // Serialised twice on purpose: the inner dump makes the JSON text, the outer one quotes and
  // escapes it as a string literal inside the script. Returning null keeps the script from handing
  // back the result of postMessage.
  evaluate("window.webkit.messageHandlers.quorvel.postMessage(" + Json(message.dump()).dump() + "); return null;");
}

// Reports failures as text instead of throwing, unlike seam_call. The arguments are a tuple in
// GVariant text form; if they don't parse, no call is made and the parser's message is returned.
std::string call_bus(const std::string& destination, const std::string& path, const std::string& interface_name,
                     const std::string& method, const std::string& arguments) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) return std::string("error: ") + (error ? error->message : "no session bus");
  GVariant* parameters = g_variant_parse(nullptr, arguments.c_str(), nullptr, nullptr, &error);
  GVariant* reply = nullptr;
  if (parameters) {
    reply = g_dbus_connection_call_sync(bus, destination.c_str(), path.c_str(), interface_name.c_str(),
                                        method.c_str(), parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
                                        &error);
  }
  g_object_unref(bus);
  if (!reply) {
    std::string message = std::string("error: ") + (error ? error->message : "no reply");
    if (error) g_error_free(error);
    return message;
  }
  gchar* text = g_variant_print(reply, FALSE);
  std::string out = text;
  g_free(text);
  g_variant_unref(reply);
  return out;
}

bool bus_name_owned(const std::string& name) {
  // The trailing comma makes a one-element tuple in GVariant text, and the printed reply has the
  // same shape. An "error: " reply doesn't match either, so a failed call reads as not owned.
  return call_bus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                  "('" + name + "',)") == "(true,)";
}

std::vector<unsigned long> quorvel_windows() {
  XDisplay x;
  if (!x.display) return {};
  const auto found = titled_quorvel(x.display, std::nullopt);
  return {found.begin(), found.end()};
}

Json RunningProgram::evaluate(const std::string& script) const {
  return Json::parse(seam_call("Evaluate", g_variant_new("(s)", script.c_str())));
}

Json RunningProgram::send(const Json& message) const {
  return Json::parse(seam_call("Send", g_variant_new("(s)", message.dump().c_str())));
}

std::optional<long long> RunningProgram::first_request_ms() const {
  const Json when = Json::parse(seam_call("FirstRequest", nullptr));
  // Anything but a number in the answer is passed on as "no request yet".
  if (!when.is_number()) return std::nullopt;
  return when.get<long long>();
}

Json RunningProgram::events() const { return Json::parse(seam_call("Events", nullptr)); }

bool RunningProgram::wait_for_event(const std::string& name, std::size_t count,
                                    std::chrono::milliseconds timeout) const {
  return eventually(
      [&] {
        std::size_t seen = 0;
        // Each poll fetches the whole event list again, so events emitted before this call count
        // too. A seam failure is not caught here and ends the wait with an exception.
        for (const Json& event : events()) seen += event.at(0) == name ? 1 : 0;
        return seen >= count;
      },
      timeout);
}

void RunningProgram::request_close() const {
  XDisplay x;
  if (!x.display) return;
  // Sent to each matching window, not just the first. The program decides how to react, so follow
  // with wait_for_exit if the test expects it to end.
  for (Window window : titled_quorvel(x.display, pid_)) {
    // _NET_CLOSE_WINDOW: what a close button in the window manager's frame sends.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x.display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;
    XSendEvent(x.display, DefaultRootWindow(x.display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
  }
  XFlush(x.display);
}

std::optional<int> RunningProgram::wait_for_exit(std::chrono::milliseconds timeout) {
  // A child can be reaped only once, so later calls answer from the stored code instead of asking
  // waitpid again.
  if (exit_code_) return exit_code_;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs, which keeps the polling going.
  // After a time-out nothing is stored, so the wait can be repeated.
  const bool exited = eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout);
  if (!exited) return std::nullopt;
  // Follows the shell's convention for a death by signal: exit(3) gives 3, while SIGKILL, signal
  // 9, gives 128 + 9 = 137.
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return exit_code_;
}

std::optional<int> RunningProgram::signal_and_wait(int signal, std::chrono::milliseconds timeout) {
  // No signal is sent once the child has been reaped; the call then simply returns the stored exit
  // code.
  if (!exit_code_) kill(pid_, signal);
  return wait_for_exit(timeout);
}

}  // namespace quorvel::testing

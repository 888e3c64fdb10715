/*
 * Keeps X errors on the program's own connections from ending the process and reads window
 * properties under that protection. open_display() lists each connection and puts one process-wide
 * handler in place; the handler notes an error for an open ErrorTrap, drops it when none is open,
 * and passes errors of unlisted connections to the handler that was there before. The trap table
 * and connection list are shared by all threads under g_errors_mutex.
 */
#include "platform/linux/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <map>
#include <mutex>

namespace quorvel::platform::linux_desktop {
namespace {

struct TrapState {
  int depth = 0;
  int first_error = 0;
};

std::mutex g_errors_mutex;
std::map<Display*, TrapState> g_traps;
std::vector<Display*> g_ours;
XErrorHandler g_previous = nullptr;

int on_x_error(Display* display, XErrorEvent* event) {
  XErrorHandler previous = nullptr;
  {
    std::lock_guard lock(g_errors_mutex);
    if (auto it = g_traps.find(display); it != g_traps.end() && it->second.depth > 0) {
      // Later errors are often consequences of the first, so only the first code is kept.
      if (it->second.first_error == 0) it->second.first_error = event->error_code;
      return 0;
    }
    for (Display* ours : g_ours) {
      if (ours == display) return 0;
    }
    previous = g_previous;
  }
  // Another toolkit's connection in the same process: its own handler decides.
  return previous ? previous(display, event) : 0;
}

}  // namespace

Result<Display*> open_display() {
  static std::once_flag threads_once;
  std::call_once(threads_once, [] { XInitThreads(); });
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return fail("cannot open the X display (is DISPLAY set?)");
  std::lock_guard lock(g_errors_mutex);
  // The handler belongs to the whole process, so it is set just once; setting it again would make
  // g_previous point to on_x_error itself.
  if (g_ours.empty()) g_previous = XSetErrorHandler(on_x_error);
  g_ours.push_back(display);
  return display;
}

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
  // Brings in errors of earlier requests before counting starts. It must run before the lock is
  // taken, since the handler it may call locks the same mutex.
  XSync(display_, False);
  std::lock_guard lock(g_errors_mutex);
  TrapState& state = g_traps[display_];
  // Nested traps on one connection share a state: an inner trap neither clears nor hides an error
  // the outer one has seen.
  if (state.depth++ == 0) state.first_error = 0;
}

ErrorTrap::~ErrorTrap() {
  // Late errors must arrive while depth still counts this trap.
  XSync(display_, False);
  std::lock_guard lock(g_errors_mutex);
  TrapState& state = g_traps[display_];
  if (--state.depth == 0) g_traps.erase(display_);
}

int ErrorTrap::first_error() {
  XSync(display_, False);
  std::lock_guard lock(g_errors_mutex);
  return g_traps[display_].first_error;
}

bool ErrorTrap::failed() { return first_error() != 0; }

Atom intern(Display* display, const char* name) { return XInternAtom(display, name, False); }

std::optional<std::vector<unsigned long>> read_cardinals(Display* display, Window window, Atom property,
                                                         Atom type) {
  ErrorTrap trap(display);
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length is in 32-bit units, so at most 1024 items are read.
  const int status = XGetWindowProperty(display, window, property, 0, 1024, False, type, &actual_type,
                                        &format, &count, &after, &data);
  if (status != Success || trap.failed() || actual_type != type || format != 32 || data == nullptr) {
    if (data) XFree(data);
    return std::nullopt;
  }
  // Format-32 items come back as longs, whatever the platform's long size.
  const auto* items = reinterpret_cast<const unsigned long*>(data);
  std::vector<unsigned long> values(items, items + count);
  XFree(data);
  return values;
}

std::optional<std::string> read_utf8_property(Display* display, Window window, Atom property) {
  ErrorTrap trap(display);
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, property, 0, 65536, False, AnyPropertyType,
                                        &actual_type, &format, &count, &after, &data);
  if (status != Success || trap.failed() || actual_type == None || format != 8 || data == nullptr) {
    if (data) XFree(data);
    return std::nullopt;
  }
  std::string text(reinterpret_cast<const char*>(data), count);
  XFree(data);
  return text;
}

}  // namespace quorvel::platform::linux_desktop

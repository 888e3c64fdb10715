#pragma once
// One Xlib connection and the error handling every X11 part of the port shares. Xlib's
// default error handler ends the process, and a window that vanishes between two calls is
// normal on a desktop, so errors on our connections are recorded, never fatal.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

// Last: Xlib defines macros (Status, None, Bool) that clash with names in headers above.
#include <X11/Xlib.h>

namespace quorvel::platform::linux_desktop {

// Opens a connection to $DISPLAY after making Xlib safe for threads. Each component opens
// its own connection and uses it from one thread at a time.
Result<Display*> open_display();

// Counts errors on one connection while it lives: make it, make the calls, then ask failed()
// (which syncs with the server first, so asynchronous errors such as a key grab's BadAccess
// have arrived).
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  bool failed();
  // The error code of the first error (BadAccess, BadWindow, ...); 0 when none.
  int first_error();

 private:
  Display* display_;
};

// Property helpers; nullopt when the window is gone or has no such property.
std::optional<std::vector<unsigned long>> read_cardinals(Display* display, Window window, Atom property,
                                                         Atom type);
std::optional<std::string> read_utf8_property(Display* display, Window window, Atom property);

Atom intern(Display* display, const char* name);

}  // namespace quorvel::platform::linux_desktop

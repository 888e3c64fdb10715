#pragma once
// The program's shell as start-up, the tray and closing see it: the tray icon with its
// menu, and ending the event loop. Every call is made on the UI thread.

#include <functional>
#include <string>
#include <vector>

#include "common/result.h"

namespace quorvel::platform {

// One menu entry; an empty id is a separator.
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

class Shell {
 public:
  virtual ~Shell() = default;

  // Creates the tray icon with the program's icon and the menu; does nothing when it
  // already exists. Fails with the tray library's text.
  virtual Status create_tray(const std::vector<TrayMenuItem>& menu, TrayHandlers handlers) = 0;
  virtual void remove_tray() = 0;
  virtual bool has_tray() = 0;

  // Ends the event loop after the current turn; the process then exits with `code`.
  virtual void quit(int code) = 0;
};

}  // namespace quorvel::platform

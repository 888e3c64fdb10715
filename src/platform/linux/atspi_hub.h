#pragma once
// The keyboard focus of the desktop as the accessibility bus tells it: followed from the
// programs' focus events, checked against the element's own state, and found by a bounded
// search of the active windows when no event was seen.

#include <atspi/atspi-constants.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/result.h"
#include "platform/linux/atspi_bus.h"

namespace quorvel::platform::linux_desktop {

class AtspiHub {
 public:
  // Connects to the accessibility bus (started on demand by the session bus).
  static Result<std::unique_ptr<AtspiHub>> start();
  ~AtspiHub();
  AtspiHub(const AtspiHub&) = delete;
  AtspiHub& operator=(const AtspiHub&) = delete;

  AtspiBus& bus() { return *bus_; }

  // Any thread: the element that last reported taking the keyboard focus and still holds
  // it, else one found by searching the active windows; nullopt when none is found.
  //
  // While the shortcut's key is grabbed, and for a moment after, toolkits report the focused
  // field as unfocused (X11 tells the window that the grab took its focus). The element that
  // had the focus before the grab still counts then, unless another one took the focus since.
  std::optional<AccessibleRef> focused_element();

  // Shortcut thread: the grabbed shortcut key went down (true) or came up (false).
  void note_shortcut_grab(bool held);

  // Called on the bus's event thread each time an element takes the keyboard focus.
  void set_focus_listener(std::function<void()> listener);

 private:
  AtspiHub() = default;
  void on_focus(const AccessibleRef& source);
  bool focus_held_by_grab() const;
  std::optional<AccessibleRef> search_active_windows();
  bool is_own_program(const AccessibleRef& app);

  std::unique_ptr<AtspiBus> bus_;
  std::mutex focus_mutex_;
  std::optional<AccessibleRef> focused_;  // under focus_mutex_
  std::function<void()> focus_listener_;  // under focus_mutex_
  std::mutex own_mutex_;
  std::map<std::string, bool> own_programs_;  // bus name -> ours; under own_mutex_
  // Written by the shortcut thread, read by callers of focused_element().
  std::atomic<bool> grab_held_{false};
  std::atomic<std::int64_t> grab_released_ms_{0};  // steady clock; 0: never released
};

}  // namespace quorvel::platform::linux_desktop

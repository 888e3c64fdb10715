#pragma once
// The shortcut thread's loop on X11: the hot key is a passive key grab on the root window,
// the foreground notice is a change of the root's _NET_ACTIVE_WINDOW, and the focus notice
// comes from the accessibility bus's focus events. Posted wake-ups and focus notices go
// through a queue with an eventfd, so get_message waits on one poll() for all of them.
//
// Thread affinity as the interface says: all but post_wake_up() on the thread that called
// open_queue(); the focus notices are handed over from the accessibility thread.

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "common/result.h"
#include "platform/api/shortcut_loop.h"
#include "platform/linux/atspi_hub.h"

// Xlib stays out of headers: its macros (Status, None, Bool) clash with other names.
struct _XDisplay;
union _XEvent;

namespace quorvel::platform::linux_desktop {

// WM_PAINT and WM_TIMER: the badge window's messages, handed back through dispatch().
inline constexpr std::uint32_t kWmPaint = 0x000F;
inline constexpr std::uint32_t kWmTimer = 0x0113;

// What the loop and the badge window share: the connection of the shortcut thread and the
// badge's window, painter and one timer.
struct ShortcutConnection {
  _XDisplay* display = nullptr;
  unsigned long root = 0;
  unsigned long badge = 0;
  std::function<void()> paint_badge;
  std::optional<std::chrono::steady_clock::time_point> timer_due;
  std::chrono::milliseconds timer_period{0};
  std::function<void()> timer_handler;
  ~ShortcutConnection();
};

class X11ShortcutLoop final : public ShortcutLoop {
 public:
  static Result<std::unique_ptr<X11ShortcutLoop>> start(std::shared_ptr<AtspiHub> hub);
  ~X11ShortcutLoop() override;

  std::shared_ptr<ShortcutConnection> connection() const { return connection_; }

  std::uint32_t open_queue() override;
  void close_queue() override;
  bool post_wake_up(std::uint32_t thread_id) override;
  bool get_message(LoopMessage& out) override;
  void dispatch(const LoopMessage& message) override;
  bool register_hot_key(int id, std::uint32_t modifiers, std::uint16_t key) override;
  bool unregister_hot_key(int id) override;
  HookHandle set_win_event_hook(std::uint32_t event, WinEventCallback callback) override;
  void unhook_win_event(HookHandle hook) override;

 private:
  struct Grab {
    unsigned char code = 0;
    unsigned int modifiers = 0;
    bool no_repeat = false;
    bool down = false;
  };
  X11ShortcutLoop() = default;
  void post(LoopMessage message);
  void run_hooks(std::uint32_t event, WindowHandle window);
  bool own_window(unsigned long window);
  unsigned long active_window();
  // Handles one X event; true when it became a message for the caller.
  bool translate(_XEvent& event, LoopMessage& out);

  std::shared_ptr<ShortcutConnection> connection_;
  std::shared_ptr<AtspiHub> hub_;
  unsigned long net_active_window_ = 0, net_wm_pid_ = 0;
  unsigned long last_active_ = 0;

  std::mutex queue_mutex_;
  std::deque<LoopMessage> posted_;
  bool queue_open_ = false;
  std::uint32_t thread_id_ = 0;
  int wake_fd_ = -1;

  std::map<int, Grab> grabs_;
  std::map<HookHandle, std::pair<std::uint32_t, WinEventCallback>> hooks_;
  HookHandle next_hook_ = 1;
};

// The X modifier mask for MOD_ALT / MOD_CONTROL / MOD_SHIFT / MOD_WIN bits.
unsigned int x_modifiers_of(std::uint32_t mod_bits);

}  // namespace quorvel::platform::linux_desktop

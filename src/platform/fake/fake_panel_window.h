#pragma once
// The panel window of the in-memory desktop. It records what placement did to it (style,
// side bar, position, size, topmost, shown, foreground, subclasses) and lets tests deliver
// the window messages that placement's subclass handles.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/panel_window.h"
#include "platform/fake/fake_monitors.h"

namespace quorvel::platform::fake {

inline constexpr WindowHandle kFakePanelHandle = 0x10010;

struct FakeChildWindow {
  WindowHandle handle = 0;
  bool own_thread = true;  // false: a window of another thread (not subclassed)
};

// What the panel window looks like now, and what was done to it.
struct PanelWindowRecord {
  bool exists = true;
  Rect rect;
  std::uint32_t extended_style = 0;
  int style_writes = 0;  // calls that changed the extended style
  bool topmost = false;
  bool visible = false;
  bool minimized = false;
  bool foreground = false;
  bool side_bar_registered = false;
  std::optional<SideBarEdge> side_bar_edge;
  std::optional<Rect> side_bar_rect;         // the last rectangle set with ABM_SETPOS
  std::optional<Rect> last_side_bar_query;   // the shell's answer to the last query
  std::uint32_t side_bar_callback_message = 0;
  std::vector<std::string> calls;            // operation names, in order
  std::vector<WindowHandle> subclassed;      // windows that carry the subclass
};

class FakePanelWindow : public PanelWindow {
 public:
  // A 400 x 720 window at (100, 100), hidden, not topmost, activatable.
  explicit FakePanelWindow(FakeMonitors& monitors);

  // --- staging ---
  void set_missing(bool missing);
  void set_rect(const Rect& rect);  // as if the user moved or sized the window
  void set_minimized(bool minimized);
  void set_children(std::vector<FakeChildWindow> children);
  void set_side_bar_refused(bool refused);  // ABM_NEW answers 0
  // Off: posted tasks run at once, inside post_to_ui_thread. On: they wait for
  // run_ui_tasks(), as they would wait for the UI thread's next turn.
  void set_defer_ui_tasks(bool defer);
  void set_ui_thread_unreachable(std::optional<std::string> error);
  std::size_t run_ui_tasks();

  // --- messages, delivered as the window procedure would ---
  // Each answers whether a subclass handled it; without one, default processing.
  void send_activate(WindowHandle window, bool inactive);
  MouseActivateAnswer send_mouse_activate(WindowHandle window);
  void send_display_change(WindowHandle window);
  void send_dpi_change(WindowHandle window);
  bool send_side_bar_notification(WindowHandle window, std::uint64_t code);

  PanelWindowRecord record() const;
  void clear_calls();

  // --- PanelWindow ---
  std::optional<WindowHandle> handle() override;
  std::uint32_t extended_style(WindowHandle window) override;
  void set_extended_style(WindowHandle window, std::uint32_t style) override;
  bool side_bar_register(std::uint32_t callback_message) override;
  Rect side_bar_query_position(SideBarEdge edge, const Rect& proposed) override;
  void side_bar_set_position(SideBarEdge edge, const Rect& rect) override;
  void side_bar_remove(std::uint32_t callback_message) override;
  MonitorInfo monitor() override;
  std::uint32_t dpi() override;
  Rect window_rect() override;
  void move(const Rect& rect) override;
  void set_topmost(std::optional<Rect> rect) override;
  Status show() override;
  Status unminimize() override;
  void hide() override;
  void set_foreground() override;
  std::vector<WindowHandle> child_windows_of_own_thread() override;
  void install_subclass(WindowHandle window, PanelMessageHandler& handler) override;
  Status post_to_ui_thread(std::function<void()> task) override;

 private:
  PanelMessageHandler* handler_for(WindowHandle window) const;

  FakeMonitors& monitors_;
  mutable std::mutex mutex_;
  PanelWindowRecord record_;
  std::map<WindowHandle, std::uint32_t> child_styles_;
  std::vector<FakeChildWindow> children_;
  std::map<WindowHandle, PanelMessageHandler*> subclasses_;
  bool side_bar_refused_ = false;
  bool defer_ui_tasks_ = false;
  std::optional<std::string> ui_thread_error_;
  std::deque<std::function<void()>> ui_tasks_;
};

}  // namespace quorvel::platform::fake

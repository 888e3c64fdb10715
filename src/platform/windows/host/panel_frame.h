#pragma once
// The panel's top-level window: 400 × 720 at 96 dpi (scaled to the monitor's dpi; the
// manifest makes the program per-monitor dpi aware), at least 320 × 420, never maximised,
// not shown until placement shows it. Its close button asks, the session's end ends the
// program, and its size carries the web view with it. UI thread only.

#include <windows.h>

#include <functional>
#include <memory>

#include "common/result.h"

namespace quorvel::platform::windows {

struct PanelFrameEvents {
  // The user asked to close the window (WM_CLOSE); the window stays either way.
  std::function<void()> on_close;
  // The session ends (WM_ENDSESSION): the program is asked to end.
  std::function<void()> on_session_end;
  // The client area changed size.
  std::function<void()> on_resize;
};

class PanelFrame {
 public:
  static Result<std::unique_ptr<PanelFrame>> create();
  ~PanelFrame();
  PanelFrame(const PanelFrame&) = delete;
  PanelFrame& operator=(const PanelFrame&) = delete;

  HWND window() const { return window_; }
  void set_events(PanelFrameEvents events) { events_ = std::move(events); }

 private:
  PanelFrame() = default;
  static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);

  HWND window_ = nullptr;
  PanelFrameEvents events_;
};

}  // namespace quorvel::platform::windows

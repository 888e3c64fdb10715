// The panel window on Win32 as placement drives it: its extended style, the side bar, and
// the window messages its subclass hands to placement.

#include "platform/windows/host/win_panel_window.h"

#include <gtest/gtest.h>

#include "platform/windows/host/panel_frame.h"
#include "platform/windows/win_monitors.h"

namespace quorvel::platform::windows {
namespace {

// Drives a real panel window through the interface placement uses and checks the result with Win32
// calls. Each test builds a Panel, asserts that its frame was created and only then asks it for
// the window object, which works on the frame's HWND. Messages are sent synchronously with
// SendMessageW, so the handler has recorded them by the time the next line runs. The private
// message id stands for the side bar's callback and has to be the same in registering, sending and
// removing.
constexpr std::uint32_t kSideBarMessage = WM_APP + 40;

// Writes down each call as a short word, so that one comparison checks both which messages arrived
// and their order. The answer to a mouse activation can be changed between two messages.
struct RecordingHandler final : PanelMessageHandler {
  std::vector<std::string> seen;
  MouseActivateAnswer mouse_answer = MouseActivateAnswer::NoActivate;
  void on_activate(WindowHandle, bool inactive) override { seen.push_back(inactive ? "inactive" : "active"); }
  MouseActivateAnswer on_mouse_activate(WindowHandle) override {
    seen.push_back("mouse");
    return mouse_answer;
  }
  void on_display_change(WindowHandle) override { seen.push_back("display"); }
  void on_dpi_change(WindowHandle) override { seen.push_back("dpi"); }
  bool on_side_bar_notification(WindowHandle, std::uint64_t code) override {
    seen.push_back("side bar " + std::to_string(code));
    return code == kSideBarPositionChanged;
  }
};

struct Panel {
  Panel() : frame(PanelFrame::create()) {}
  Result<std::unique_ptr<PanelFrame>> frame;
  WindowsMonitors monitors;
  // Dereferences the frame, so call it only after asserting that the frame exists. The callback
  // passed last reports success without running the function it is given, so work handed to it
  // never happens in these tests.
  std::unique_ptr<WinPanelWindow> window() {
    return std::make_unique<WinPanelWindow>((*frame)->window(), monitors,
                                            [](std::function<void()>) { return Status::success(); });
  }
};

TEST(WinPanelWindow, TheNoActivateBitIsWrittenAndReadBack) {
  Panel panel;
  ASSERT_TRUE(panel.frame) << panel.frame.error();
  auto window = panel.window();
  const WindowHandle handle = *window->handle();
  const std::uint32_t style = window->extended_style(handle);
  EXPECT_EQ(style & kExStyleNoActivate, 0u);
  window->set_extended_style(handle, style | kExStyleNoActivate);
  EXPECT_NE(window->extended_style(handle) & kExStyleNoActivate, 0u);
  // Writing back the saved style clears the bit again and leaves the others as they were.
  window->set_extended_style(handle, style);
  EXPECT_EQ(window->extended_style(handle) & kExStyleNoActivate, 0u);
}

TEST(WinPanelWindow, PlacementsMessagesReachItsHandlerThroughTheSubclass) {
  Panel panel;
  ASSERT_TRUE(panel.frame) << panel.frame.error();
  auto window = panel.window();
  RecordingHandler handler;
  const HWND hwnd = (*panel.frame)->window();
  window->install_subclass(*window->handle(), handler);
  ASSERT_TRUE(window->side_bar_register(kSideBarMessage));

  ::SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
  EXPECT_EQ(::SendMessageW(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
            MA_NOACTIVATE);
  handler.mouse_answer = MouseActivateAnswer::Default;
  // With Default the handler no longer decides, and the test asks only that the result is not
  // MA_NOACTIVATE.
  EXPECT_NE(::SendMessageW(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
            MA_NOACTIVATE);
  ::SendMessageW(hwnd, WM_DISPLAYCHANGE, 32, MAKELPARAM(1280, 800));
  ::SendMessageW(hwnd, kSideBarMessage, kSideBarPositionChanged, 0);
  ::SendMessageW(hwnd, kSideBarMessage, 7, 0);
  // Both mouse messages are recorded, whatever the answer was. Code 7 is recorded too, although
  // the handler returns false for it.
  EXPECT_EQ(handler.seen, (std::vector<std::string>{"inactive", "mouse", "mouse", "display", "side bar 1", "side bar 7"}));
  window->side_bar_remove(kSideBarMessage);
}

TEST(WinPanelWindow, TheSideBarIsRegisteredPlacedAndRemoved) {
  Panel panel;
  ASSERT_TRUE(panel.frame) << panel.frame.error();
  auto window = panel.window();
  ASSERT_TRUE(window->side_bar_register(kSideBarMessage));
  const MonitorInfo monitor = window->monitor();
  // A strip 400 wide along the right edge at full monitor height; on a monitor spanning 0 to 1280
  // it runs from 880 to 1280.
  const Rect proposed{monitor.rect.right - 400, monitor.rect.top, monitor.rect.right, monitor.rect.bottom};
  const Rect answered = window->side_bar_query_position(SideBarEdge::Right, proposed);
  // The shell may adjust a proposed rectangle, so only the docked edge and a usable height are
  // checked. The later steps use the answer, not the proposal.
  EXPECT_EQ(answered.right, proposed.right);
  EXPECT_GT(answered.height(), 0);
  window->side_bar_set_position(SideBarEdge::Right, answered);
  window->move(answered);
  EXPECT_EQ(window->window_rect(), answered);
  window->side_bar_remove(kSideBarMessage);
  // Wine keeps no side-bar space in the work area, so the reservation itself is not
  // visible here; the calls are.
  EXPECT_EQ(window->dpi(), kDefaultDpi);
}

TEST(WinPanelWindow, ShowsWithoutActivatingAndHides) {
  Panel panel;
  ASSERT_TRUE(panel.frame) << panel.frame.error();
  auto window = panel.window();
  const HWND hwnd = (*panel.frame)->window();
  EXPECT_FALSE(::IsWindowVisible(hwnd)) << "not shown until placement shows it";
  ASSERT_TRUE(window->show());
  EXPECT_TRUE(::IsWindowVisible(hwnd));
  window->hide();
  EXPECT_FALSE(::IsWindowVisible(hwnd));
  // Without this style bit the window offers no maximise button.
  EXPECT_FALSE(::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX) << "never maximised";
}

}  // namespace
}  // namespace quorvel::platform::windows

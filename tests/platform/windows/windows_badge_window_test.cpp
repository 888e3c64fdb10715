// The badge window on Win32: how it is made (layered, topmost, never activated, no taskbar
// button, clicks through), its rounded region, its wrapped text and its one timer.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>

#include "platform/windows/win_badge_window.h"
#include "support/windows/edit_window_thread.h"

namespace quorvel::platform::windows {
namespace {

// Creates real badge windows and asks Windows about them: styles, opacity, region, foreground
// window and hit testing. Text is measured through the badge itself. The timer is delivered as
// messages to the thread that made the window, so its test has to pump them here until a condition
// holds or the limit passes; running out of time is not reported, and the caller checks the
// result.
void pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < give_up) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    ::Sleep(5);
  }
}

TEST(WindowsBadgeWindow, LayeredNonActivatingClickThroughWithARoundedRegion) {
  testing::EditWindowThread practice;
  ::SetForegroundWindow(practice.fields().top);
  // Windows may refuse the request above, so the test remembers whichever window is really in
  // front and later compares with that.
  const HWND before = ::GetForegroundWindow();

  WindowsBadgeWindow badge;
  ASSERT_TRUE(badge.ensure_created(230));
  const HWND first = badge.window();
  ASSERT_TRUE(badge.ensure_created(230));
  EXPECT_EQ(badge.window(), first) << "made once";

  const LONG_PTR ex_style = ::GetWindowLongPtrW(badge.window(), GWL_EXSTYLE);
  // Each bit is checked alone, so a failure prints the one that is missing.
  for (const LONG_PTR bit : {LONG_PTR{WS_EX_LAYERED}, LONG_PTR{WS_EX_TOPMOST}, LONG_PTR{WS_EX_NOACTIVATE},
                             LONG_PTR{WS_EX_TOOLWINDOW}, LONG_PTR{WS_EX_TRANSPARENT}}) {
    EXPECT_EQ(ex_style & bit, bit) << std::hex << bit;
  }
  BYTE alpha = 0;
  DWORD flags = 0;
  ASSERT_TRUE(::GetLayeredWindowAttributes(badge.window(), nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 230);

  BadgeContent content;
  content.fill = {0x1F, 0x7A, 0x3D};
  // The literal is split before the C because a hex escape takes every hex digit that follows, and
  // C is one.
  content.lines = {{"Inserted", FontWeight::Semibold}, {"Subjective \xE2\x80\x94 38.9 \xC2\xB0" "C", FontWeight::Normal}};
  // The rectangle is given by its edges: 600 - 400 is the width of 200 and 110 - 60 the height of
  // 50 checked below.
  badge.show(Rect{400, 60, 600, 110}, 8, content);
  EXPECT_TRUE(::IsWindowVisible(badge.window()));
  RECT window_rect{};
  ::GetWindowRect(badge.window(), &window_rect);
  EXPECT_EQ(window_rect.left, 400);
  EXPECT_EQ(window_rect.right - window_rect.left, 200);
  // GetWindowRgn copies into a region that already exists, hence the empty one. Its coordinates
  // start at the window's corner, so the box ends at 200 and 50, not at 600 and 110.
  HRGN region = ::CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(::GetWindowRgn(badge.window(), region), COMPLEXREGION) << "a rounded region";
  RECT box{};
  ::GetRgnBox(region, &box);
  ::DeleteObject(region);
  // GDI leaves out a round rectangle's right and bottom edge: one more than the size makes
  // the region cover the window exactly.
  EXPECT_EQ(box.right, 200);
  EXPECT_EQ(box.bottom, 50);
  EXPECT_EQ(::GetForegroundWindow(), before) << "showing the badge took the foreground";
  // The point (450, 70) in screen coordinates lies inside the badge, so the answer is not merely
  // that of a miss.
  EXPECT_EQ(::SendMessageW(badge.window(), WM_NCHITTEST, 0, MAKELPARAM(450, 70)), HTTRANSPARENT);

  badge.hide();
  EXPECT_FALSE(::IsWindowVisible(badge.window()));
}

TEST(WindowsBadgeWindow, TextWrapsAtTheWidthAndWeighsWithTheWeight) {
  WindowsBadgeWindow badge;
  // Without a window the measurement is an empty extent, not a failure.
  EXPECT_EQ(badge.measure_line("before the window", 200, 12, FontWeight::Normal), TextExtent{});
  ASSERT_TRUE(badge.ensure_created(255));
  const std::string text = "Paste the subjective section into the chart field";
  // At 2000 the text fits on one line, while 120 forces it to wrap; the greater height below is
  // the sign of the extra lines.
  const TextExtent wide = badge.measure_line(text, 2000, 12, FontWeight::Normal);
  const TextExtent narrow = badge.measure_line(text, 120, 12, FontWeight::Normal);
  EXPECT_GT(wide.width, 120);
  EXPECT_LE(narrow.width, 120);
  EXPECT_GT(narrow.height, wide.height);
  EXPECT_GT(badge.measure_line("Tall", 2000, 24, FontWeight::Normal).height,
            badge.measure_line("Tall", 2000, 12, FontWeight::Normal).height);
}

TEST(WindowsBadgeWindow, TheTimerFiresOnThisThreadUntilKilled) {
  WindowsBadgeWindow badge;
  ASSERT_TRUE(badge.ensure_created(255));
  const DWORD thread = ::GetCurrentThreadId();
  int fired = 0;
  badge.set_timer_handler([&] {
    EXPECT_EQ(::GetCurrentThreadId(), thread);
    ++fired;
  });
  badge.restart_timer(30);
  // A second firing is needed to tell a repeating timer from one that fires once.
  pump_until([&] { return fired >= 2; }, std::chrono::seconds(5));
  EXPECT_GE(fired, 2) << "keeps running until killed";
  badge.kill_timer();
  const int at_kill = fired;
  // The condition never holds, so this pumps for the full 150 ms, five periods of the 30 ms timer,
  // and gives a surviving timer the chance to show itself.
  pump_until([] { return false; }, std::chrono::milliseconds(150));
  EXPECT_EQ(fired, at_kill);
}

}  // namespace
}  // namespace quorvel::platform::windows

// The Win32 desktop against real Edit controls on a window thread of this process: window
// facts, the edit messages through SendMessageTimeoutW with their three outcomes, process
// facts, key state and Ctrl+V through SendInput.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/clipboard_text.h"
#include "platform/windows/win_clipboard.h"
#include "platform/windows/win_desktop.h"
#include "support/windows/edit_window_thread.h"

namespace quorvel::platform::windows {
namespace {

using testing::EditWindowThread;

// The edits belong to the fixture's own thread, but that thread is in this process, so the owner
// check expects a foreign thread ID together with our own process ID.
TEST(WindowsDesktop, WindowFactsOfAnotherThreadsEdit) {
  EditWindowThread window;
  const auto& f = window.fields();
  WindowsDesktop desktop;
  EXPECT_EQ(desktop.class_name(from_hwnd(f.multi)), "Edit");
  // The title comes back as UTF-8: the bytes C3 A9 are the single UTF-16 unit 00E9 of the window's
  // text.
  EXPECT_EQ(desktop.window_title(from_hwnd(f.top)), "Practice \xC3\xA9");
  EXPECT_EQ(desktop.root_ancestor(from_hwnd(f.single)), from_hwnd(f.top));
  EXPECT_NE(desktop.window_style(from_hwnd(f.multi)) & kStyleMultiLine, 0u);
  EXPECT_EQ(desktop.window_style(from_hwnd(f.single)) & kStyleMultiLine, 0u);
  const auto owner = desktop.window_thread_process(from_hwnd(f.single));
  EXPECT_EQ(owner.thread_id, f.thread);
  EXPECT_EQ(owner.process_id, desktop.current_process_id());
  EXPECT_TRUE(desktop.is_window(from_hwnd(f.single)));
  ASSERT_TRUE(desktop.window_rect(from_hwnd(f.top)).has_value());
  // Maps the child's client corner to screen coordinates. The child lies inside the top window, so
  // its x cannot be left of that window's edge.
  const auto origin = desktop.client_to_screen(from_hwnd(f.single), {0, 0});
  ASSERT_TRUE(origin.has_value());
  EXPECT_GE(origin->x, desktop.window_rect(from_hwnd(f.top))->left);
}

TEST(WindowsDesktop, EditMessagesAnswerTextAndSelection) {
  EditWindowThread window;
  const auto& f = window.fields();
  // The text is set before the selection because setting an edit's text resets the selection.
  // Units 5 to 9 cover "38.9".
  window.run([&] {
    ::SetWindowTextW(f.multi, L"Temp 38.9 \u00b0C\r\nHR \U0001F436");
    ::SendMessageW(f.multi, EM_SETSEL, 5, 9);
  });
  WindowsDesktop desktop;
  // Lengths count UTF-16 units: the line break is two units and the emoji is a surrogate pair,
  // which makes 19 in all.
  const std::u16string text = u"Temp 38.9 \u00b0C\r\nHR \U0001F436";
  const auto length = desktop.send_get_text_length(from_hwnd(f.multi), 300);
  ASSERT_TRUE(length.ok());
  EXPECT_EQ(length.value, text.size());
  // The extra unit is room for the terminating null, so 19 units of text need a buffer of 20.
  const auto whole = desktop.send_get_text(from_hwnd(f.multi), length.value + 1, 300);
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(whole.value, text);
  // A buffer one unit short of the text gets all but the last unit.
  const auto cut = desktop.send_get_text(from_hwnd(f.multi), length.value, 300);
  ASSERT_TRUE(cut.ok());
  EXPECT_EQ(cut.value, text.substr(0, text.size() - 1));
  const auto selection = desktop.send_get_selection(from_hwnd(f.multi), 300);
  ASSERT_TRUE(selection.ok());
  // The reply packs the start into the low word and the end into the high word, so a selection
  // from 5 to 9 arrives as 0x00090005.
  EXPECT_EQ(selection.value & 0xFFFF, 5u);
  EXPECT_EQ((selection.value >> 16) & 0xFFFF, 9u);
}

TEST(WindowsDesktop, ABusyWindowTimesOutAndAGoneOneFails) {
  WindowsDesktop desktop;
  EditWindowThread window;
  const auto& f = window.fields();
  std::promise<void> entered;
  std::promise<void> release;
  // A helper thread hands over the blocking work, which leaves the test thread free to send a
  // message meanwhile.
  std::thread busy([&] {
    window.run([&] {
      entered.set_value();
      release.get_future().wait();
    });
  });
  // Without this wait the message could reach the window thread before it blocks, and it would be
  // answered normally.
  entered.get_future().wait();
  const auto started = std::chrono::steady_clock::now();
  const auto reply = desktop.send_get_text_length(from_hwnd(f.single), 200);
  const auto waited = std::chrono::steady_clock::now() - started;
  // Must follow the timed call, since the window thread stays blocked until now, and must precede
  // the join and the later run, which need that thread again.
  release.set_value();
  busy.join();
  EXPECT_EQ(reply.status, MessageStatus::TimedOut);
  EXPECT_LT(waited, std::chrono::seconds(3));

  HWND gone = f.password;
  // Windows lets only the thread that created a window destroy it, so this runs on the window
  // thread.
  window.run([&] { ::DestroyWindow(gone); });
  EXPECT_FALSE(desktop.is_window(from_hwnd(gone)));
  EXPECT_EQ(desktop.send_get_text_length(from_hwnd(gone), 200).status, MessageStatus::Failed);
  EXPECT_EQ(desktop.window_thread_process(from_hwnd(gone)).process_id, 0u);
  EXPECT_EQ(desktop.class_name(from_hwnd(gone)), std::nullopt);
}

TEST(WindowsDesktop, OwnProcessImageAndIntegrity) {
  WindowsDesktop desktop;
  const auto image = desktop.process_image_path(desktop.current_process_id());
  ASSERT_TRUE(image.has_value());
  EXPECT_TRUE(image->ends_with("\\quorvel_windows_tests.exe")) << *image;
  const IntegrityQuery own = desktop.own_integrity();
  EXPECT_TRUE(own.opened);
  const IntegrityQuery same = desktop.process_integrity(desktop.current_process_id());
  EXPECT_TRUE(same.opened);
  // Both queries look at this same process, so the two routes must agree on the level.
  EXPECT_EQ(same.level, own.level);
  EXPECT_FALSE(desktop.process_integrity(0xFFFFFFF0u).opened);
}

TEST(WindowsDesktop, CtrlVPastesTheClipboardIntoTheFocusedEdit) {
  EditWindowThread window;
  const auto& f = window.fields();
  WindowsDesktop desktop;
  WindowsClipboard clipboard;
  ASSERT_TRUE(clipboard.open(0));
  ASSERT_TRUE(clipboard.empty());
  ASSERT_TRUE(clipboard.set_data(kCfUnicodeText, clipboard_text::encode(u"pasted \u00e9")));
  // Closed before the paste, because the edit cannot open the clipboard while it is held open
  // here.
  ASSERT_TRUE(clipboard.close());
  // SetFocus works only on windows of the calling thread's queue, so it has to run there.
  window.run([&] {
    ::SetForegroundWindow(f.top);
    ::SetFocus(f.single);
  });
  // Four events are Ctrl down, V down, V up and Ctrl up.
  EXPECT_EQ(desktop.send_ctrl_v(), 4u);
  // The keys arrive through the window thread's queue.
  std::u16string text;
  // Polls up to 100 times with 20 ms pauses, about two seconds plus the calls themselves, and
  // stops as soon as the text matches.
  for (int i = 0; i < 100 && text != u"pasted \u00e9"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    text = desktop.send_get_text(from_hwnd(f.single), 64, 300).value;
  }
  EXPECT_EQ(text, u"pasted \u00e9");
  // A Ctrl key left down would turn the following keystrokes into shortcuts.
  EXPECT_FALSE(desktop.is_key_down(VK_CONTROL));
}

}  // namespace
}  // namespace quorvel::platform::windows

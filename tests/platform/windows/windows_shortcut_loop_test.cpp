// The shortcut thread's runtime on Win32: the wake-up through the thread queue, the hot key
// and its conflict with a combination another thread holds.

#include <windows.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/windows/win_shortcut_loop.h"

namespace quorvel::platform::windows {
namespace {

constexpr std::uint32_t kModControl = MOD_CONTROL;
constexpr std::uint32_t kModAlt = MOD_ALT;

TEST(WindowsShortcutLoop, WakeUpPostedFromAnotherThreadArrivesInTheQueue) {
  WindowsShortcutLoop loop;
  const std::uint32_t thread = loop.open_queue();
  ASSERT_NE(thread, 0u);
  std::thread([&] { EXPECT_TRUE(loop.post_wake_up(thread)); }).join();
  LoopMessage message;
  ASSERT_TRUE(loop.get_message(message));
  EXPECT_EQ(message.message, kWakeUpMessage);
  EXPECT_EQ(message.window, 0);
  loop.close_queue();
  EXPECT_FALSE(loop.post_wake_up(0xFFFFFFF0u));
}

TEST(WindowsShortcutLoop, AHotKeyHeldElsewhereIsAConflict) {
  // Another program's registration, played by another thread of ours: Windows refuses the
  // same combination to a second registrant with error 1409.
  std::promise<void> registered;
  std::promise<void> done;
  auto holder = std::async(std::launch::async, [&] {
    const BOOL ok = ::RegisterHotKey(nullptr, 7, kModControl | kModAlt, 'Q');
    registered.set_value();
    done.get_future().wait();
    if (ok) ::UnregisterHotKey(nullptr, 7);
    return ok != FALSE;
  });
  registered.get_future().wait();
  WindowsShortcutLoop loop;
  loop.open_queue();
  EXPECT_FALSE(loop.register_hot_key(1, kModControl | kModAlt | kModNoRepeat, 'Q'));
  EXPECT_EQ(::GetLastError(), 1409u);
  EXPECT_TRUE(loop.register_hot_key(1, kModControl | kModAlt | kModNoRepeat, 'W'));
  EXPECT_TRUE(loop.unregister_hot_key(1));
  EXPECT_FALSE(loop.unregister_hot_key(1));
  done.set_value();
  EXPECT_TRUE(holder.get());
  loop.close_queue();
}

}  // namespace
}  // namespace quorvel::platform::windows

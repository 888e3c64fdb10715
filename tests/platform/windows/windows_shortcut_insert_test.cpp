// The shortcut's whole road on the Win32 desktop under Wine: Ctrl+Shift+E pressed through
// xdotool on Wine's X display reaches the shortcut service's hot key (RegisterHotKey on its
// loop), which tells the page; the page's insert with the hotkey trigger waits for the keys
// to come up and pastes into the practice program's field.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/windows/win_shortcut_loop.h"
#include "shortcut/foreground.h"
#include "shortcut/service.h"
#include "support/recorded_events.h"
#include "support/windows/insert_session.h"
#include "support/windows/under_wine.h"

namespace quorvel::platform::windows {
namespace {

using testing::InsertSession;

// xdotool is a program of the machine Wine runs on: Wine starts it like any program but gives
// no handle to wait on, so the test waits for what the keys do instead.
bool press_on_wine_display(const std::wstring& keys) {
  std::wstring command = L"Z:\\usr\\bin\\xdotool key --delay 30 " + keys;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  if (process.hProcess != nullptr) ::CloseHandle(process.hProcess);
  if (process.hThread != nullptr) ::CloseHandle(process.hThread);
  return true;
}

TEST(WindowsShortcutInsert, TheHotKeyPressedOnTheDisplayInsertsIntoTheFocusedField) {
  if (!testing::under_wine()) GTEST_SKIP() << "the keys are pressed through xdotool on Wine's X display";
  if (::GetFileAttributesW(L"Z:\\usr\\bin\\xdotool") == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "xdotool is not installed (scripts/deps/apt-desktop.txt installs it)";
  }
  InsertSession session;
  ASSERT_TRUE(session.ready()) << session.problem();
  WindowsShortcutLoop loop;
  quorvel::testing::RecordedEvents events;
  shortcut::ShortcutLinks links;
  links.loop = &loop;
  links.clock = &session.clock();
  links.events = &events;
  links.read_foreground = [&desktop = session.desktop()] { return shortcut::read_foreground_program(desktop); };
  links.set_release_keys = [state = session.worker().state()](std::vector<std::uint16_t> keys) {
    state->set_release_keys(std::move(keys));
  };
  links.send_focus_changed = [] {};
  auto service = shortcut::ShortcutService::start(std::move(links), shortcut::default_shortcut(), {});

  session.practice().command("set entry \"Seen today. \"");
  const Json target = session.focus("entry", "Subjective");
  ASSERT_EQ(target["kind"], "field") << target.dump();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!service->status().active && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(service->status().active) << "the hot key was never registered";

  ASSERT_TRUE(press_on_wine_display(L"ctrl+shift+e"));
  bool told = false;
  while (!told && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(5)) {
    told = !events.payloads(shortcut::kHotkeyEvent).empty();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(told) << "the hot key pressed on the display never reached the shortcut service";

  // What the page does on the event: the insert with the hotkey trigger, which waits until
  // the shortcut's keys are up.
  const Json answer = session.insert("Bright, alert", target["key"], true);
  EXPECT_EQ(answer["result"], "inserted") << answer.dump();
  EXPECT_EQ(session.practice().field_text("entry"), "Seen today. Bright, alert");
  service->stop();
}

}  // namespace
}  // namespace quorvel::platform::windows

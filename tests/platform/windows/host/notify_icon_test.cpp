// The tray icon on Win32, driven through the messages the shell sends its window: the menu
// as it shows, a left click, a chosen entry, and the shell's restart.

#include "platform/windows/host/notify_icon.h"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <cwchar>

#include "platform/windows/wide_text.h"

namespace quorvel::platform::windows {
namespace {

const std::vector<TrayMenuItem> kMenu = {
    {"show", "Show quorvel"}, {"settings", "Settings\u2026"}, {"", ""}, {"quit", "Quit quorvel"}};

struct Recorded {
  std::vector<std::string> items;
  int activations = 0;
};

Result<std::unique_ptr<NotifyIcon>> make_icon(Recorded& recorded) {
  TrayHandlers handlers;
  handlers.on_item = [&recorded](const std::string& id) { recorded.items.push_back(id); };
  handlers.on_activate = [&recorded] { ++recorded.activations; };
  return NotifyIcon::create(kMenu, std::move(handlers));
}

TEST(NotifyIcon, TheMenuShowsTheProgramsEntriesInOrderWithTheSeparator) {
  Recorded recorded;
  auto icon = make_icon(recorded);
  ASSERT_TRUE(icon) << icon.error();
  EXPECT_TRUE((*icon)->shown());
  HMENU menu = (*icon)->menu();
  ASSERT_EQ(::GetMenuItemCount(menu), static_cast<int>(kMenu.size()));
  for (std::size_t i = 0; i < kMenu.size(); ++i) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID;
    ASSERT_TRUE(::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info));
    if (kMenu[i].id.empty()) {
      EXPECT_TRUE(info.fType & MFT_SEPARATOR) << i;
      continue;
    }
    wchar_t text[64] = {};
    ::GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
    EXPECT_EQ(narrow(text), kMenu[i].text) << i;
    EXPECT_EQ(info.wID, kFirstMenuCommand + i);
  }
}

TEST(NotifyIcon, ClicksAndChosenEntriesReachTheProgram) {
  Recorded recorded;
  auto icon = make_icon(recorded);
  ASSERT_TRUE(icon) << icon.error();
  const HWND window = (*icon)->window();
  // Version 4 notifications: the event in the low word of lParam.
  for (const UINT event : {UINT{WM_LBUTTONUP}, UINT{NIN_SELECT}, UINT{NIN_KEYSELECT}}) {
    ::SendMessageW(window, kNotifyIconCallback, 0, MAKELPARAM(event, 1));
  }
  ::SendMessageW(window, kNotifyIconCallback, 0, MAKELPARAM(WM_MOUSEMOVE, 1));
  EXPECT_EQ(recorded.activations, 3);

  // The chosen entry arrives as WM_COMMAND with its command id; the separator and ids past
  // the menu are nothing.
  for (std::size_t i = 0; i < kMenu.size() + 1; ++i) {
    ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(kFirstMenuCommand + i, 0), 0);
  }
  ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(0, 0), 0);
  EXPECT_EQ(recorded.items, (std::vector<std::string>{"show", "settings", "quit"}));
}

TEST(NotifyIcon, ARestartedShellGetsTheIconAgain) {
  Recorded recorded;
  auto icon = make_icon(recorded);
  ASSERT_TRUE(icon) << icon.error();
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = (*icon)->window();
  data.uID = 1;
  // The shell forgets every icon when it restarts; so does this one now.
  ASSERT_TRUE(::Shell_NotifyIconW(NIM_DELETE, &data));
  EXPECT_FALSE(::Shell_NotifyIconW(NIM_MODIFY, &data)) << "the icon is gone";
  ::SendMessageW((*icon)->window(), ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE((*icon)->shown());
  data.uFlags = NIF_TIP;
  std::wcscpy(data.szTip, L"quorvel");
  EXPECT_TRUE(::Shell_NotifyIconW(NIM_MODIFY, &data)) << "the icon is back";
}

TEST(NotifyIcon, RemovingTheTrayTakesTheIconAway) {
  Recorded recorded;
  auto icon = make_icon(recorded);
  ASSERT_TRUE(icon) << icon.error();
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = (*icon)->window();
  data.uID = 1;
  data.uFlags = NIF_TIP;
  ASSERT_TRUE(::Shell_NotifyIconW(NIM_MODIFY, &data));
  icon = fail("removed");
  EXPECT_FALSE(::Shell_NotifyIconW(NIM_MODIFY, &data));
}

}  // namespace
}  // namespace quorvel::platform::windows

#pragma once
// The names the Windows program is known by in the user's session: the single-instance
// lock and the windows a second launch or the shell looks for. All derive from the
// application identifier the Linux program registers on the session bus.

namespace quorvel::platform::windows {

inline constexpr wchar_t kApplicationId[] = L"app.quorvel.Panel";
// "Local\": the lock lives in this logon session's namespace, one program per session.
inline constexpr wchar_t kInstanceLockName[] = L"Local\\app.quorvel.Panel";
// The hidden message window a second launch hands its arguments to.
inline constexpr wchar_t kMessageWindowClass[] = L"app.quorvel.Panel.Messages";
inline constexpr wchar_t kPanelWindowClass[] = L"app.quorvel.Panel.Window";
inline constexpr wchar_t kTrayWindowClass[] = L"app.quorvel.Panel.Tray";

}  // namespace quorvel::platform::windows

/*
 * Answers questions about windows and processes and sends input and edit messages, turning Win32
 * failures into empty optionals, default values or a message status. Window handles are converted
 * at each call by to_hwnd and from_hwnd. The two integrity queries share integrity_of. The three
 * message senders clear the last error, send with a time limit, and let reply sort the outcome
 * into answered, timed out or failed.
 */
#include "platform/windows/win_desktop.h"

#include <windows.h>

#include <vector>

#include "platform/windows/handle.h"
#include "platform/windows/wide_text.h"

namespace quorvel::platform::windows {

HWND to_hwnd(WindowHandle window) { return reinterpret_cast<HWND>(static_cast<std::intptr_t>(window)); }
WindowHandle from_hwnd(HWND window) { return static_cast<WindowHandle>(reinterpret_cast<std::intptr_t>(window)); }

namespace {

// A default query means the token could not be opened; true with no level means it was opened but
// its level could not be read.
IntegrityQuery integrity_of(HANDLE process) {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(process, TOKEN_QUERY, &raw)) return {};
  Handle token(raw);
  IntegrityQuery query{true, std::nullopt};
  // The first call is expected to fail and only reports the buffer size needed.
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenIntegrityLevel, nullptr, 0, &size);
  if (size == 0) return query;
  std::vector<BYTE> buffer(size);
  if (!::GetTokenInformation(token.get(), TokenIntegrityLevel, buffer.data(), size, &size)) return query;
  const PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
  if (sid == nullptr || !::IsValidSid(sid)) return query;
  const UCHAR count = *::GetSidSubAuthorityCount(sid);
  if (count == 0) return query;
  // The level is the SID's last sub-authority: S-1-16-8192 has one, so index 0 gives 8192, the
  // medium level.
  query.level = *::GetSidSubAuthority(sid, count - 1u);
  return query;
}

template <typename T>
MessageReply<T> reply(LRESULT sent, DWORD_PTR result, T value) {
  // `sent` tells whether the window answered; the message's own result may well be zero in a good
  // answer. The last error is meaningful only because each sender clears it first.
  if (sent != 0) return {MessageStatus::Answered, std::move(value)};
  const DWORD error = ::GetLastError();
  // A hung window, or one that did not answer in time: ERROR_TIMEOUT (or no error at all,
  // as some systems leave it).
  if (error == ERROR_TIMEOUT || error == ERROR_SUCCESS) return {MessageStatus::TimedOut, T{}};
  return {MessageStatus::Failed, T{}};
}

// SMTO_BLOCK keeps this thread from handling incoming calls while it waits; SMTO_ABORTIFHUNG gives
// up early on a window that has stopped responding.
constexpr UINT kMessageFlags = SMTO_BLOCK | SMTO_ABORTIFHUNG;

}  // namespace

WindowHandle WindowsDesktop::foreground_window() { return from_hwnd(::GetForegroundWindow()); }

WindowHandle WindowsDesktop::root_ancestor(WindowHandle window) {
  return from_hwnd(::GetAncestor(to_hwnd(window), GA_ROOT));
}

WindowThreadProcess WindowsDesktop::window_thread_process(WindowHandle window) {
  DWORD process = 0;
  const DWORD thread = ::GetWindowThreadProcessId(to_hwnd(window), &process);
  // Thread 0 means the window handle was not valid.
  if (thread == 0) return {};
  return {thread, process};
}

ProcessId WindowsDesktop::current_process_id() { return ::GetCurrentProcessId(); }

bool WindowsDesktop::is_window(WindowHandle window) { return ::IsWindow(to_hwnd(window)) != FALSE; }

std::optional<std::string> WindowsDesktop::class_name(WindowHandle window) {
  wchar_t name[256]{};
  const int length = ::GetClassNameW(to_hwnd(window), name, 256);
  if (length <= 0) return std::nullopt;
  return narrow(std::wstring_view(name, static_cast<std::size_t>(length)));
}

std::string WindowsDesktop::window_title(WindowHandle window) {
  const HWND hwnd = to_hwnd(window);
  const int length = ::GetWindowTextLengthW(hwnd);
  if (length <= 0) return {};
  // One extra unit holds the terminator: "Notes" has length 5, asks for 6 units, and is cut back
  // to the 5 copied. The title can change between the two calls, so the copied count decides.
  std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = ::GetWindowTextW(hwnd, title.data(), length + 1);
  title.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
  return narrow(title);
}

std::uint64_t WindowsDesktop::window_style(WindowHandle window) {
  return static_cast<std::uint64_t>(::GetWindowLongPtrW(to_hwnd(window), GWL_STYLE));
}

bool WindowsDesktop::set_foreground_window(WindowHandle window) {
  return ::SetForegroundWindow(to_hwnd(window)) != FALSE;
}

std::optional<Rect> WindowsDesktop::window_rect(WindowHandle window) {
  RECT rect{};
  if (!::GetWindowRect(to_hwnd(window), &rect)) return std::nullopt;
  return Rect{rect.left, rect.top, rect.right, rect.bottom};
}

std::optional<Point> WindowsDesktop::client_to_screen(WindowHandle window, Point client) {
  POINT point{client.x, client.y};
  if (!::ClientToScreen(to_hwnd(window), &point)) return std::nullopt;
  return Point{point.x, point.y};
}

std::optional<ThreadCaret> WindowsDesktop::gui_thread_caret(ThreadId thread) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!::GetGUIThreadInfo(thread, &info) || info.hwndCaret == nullptr) return std::nullopt;
  // The rectangle is in client coordinates of the caret's window; client_to_screen converts its
  // corners.
  return ThreadCaret{from_hwnd(info.hwndCaret),
                     Rect{info.rcCaret.left, info.rcCaret.top, info.rcCaret.right, info.rcCaret.bottom}};
}

std::optional<std::string> WindowsDesktop::process_image_path(ProcessId process) {
  // The limited access right is granted for many processes that refuse fuller query rights.
  Handle handle(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process));
  if (!handle) return std::nullopt;
  wchar_t path[1024]{};
  // Goes in as the capacity and comes back as the length without the terminator; a path that does
  // not fit gives nullopt.
  DWORD size = 1024;
  if (!::QueryFullProcessImageNameW(handle.get(), 0, path, &size)) return std::nullopt;
  return narrow(std::wstring_view(path, size));
}

IntegrityQuery WindowsDesktop::process_integrity(ProcessId process) {
  Handle handle(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process));
  if (!handle) return {};
  return integrity_of(handle.get());
}

// GetCurrentProcess returns a pseudo handle that needs no closing, so it is not wrapped in Handle.
IntegrityQuery WindowsDesktop::own_integrity() { return integrity_of(::GetCurrentProcess()); }

bool WindowsDesktop::is_key_down(std::uint16_t virtual_key) {
  // The top bit means down at this moment; the low bit, a press since an earlier call, is masked
  // off.
  return (static_cast<unsigned short>(::GetAsyncKeyState(virtual_key)) & 0x8000u) != 0;
}

std::uint32_t WindowsDesktop::send_ctrl_v() {
  INPUT inputs[4]{};
  // Control down, V down, V up, Control up. Sent in one call so that no other input falls between
  // them; a return below 4 means some events were not inserted.
  const WORD keys[4] = {VK_CONTROL, 'V', 'V', VK_CONTROL};
  for (int i = 0; i < 4; ++i) {
    inputs[i].type = INPUT_KEYBOARD;
    inputs[i].ki.wVk = keys[i];
    inputs[i].ki.dwFlags = (i >= 2) ? KEYEVENTF_KEYUP : 0;
  }
  return ::SendInput(4, inputs, sizeof(INPUT));
}

MessageReply<std::uint32_t> WindowsDesktop::send_get_text_length(WindowHandle window, std::uint32_t timeout_ms) {
  DWORD_PTR result = 0;
  ::SetLastError(ERROR_SUCCESS);
  const LRESULT sent =
      ::SendMessageTimeoutW(to_hwnd(window), WM_GETTEXTLENGTH, 0, 0, kMessageFlags, timeout_ms, &result);
  return reply(sent, result, static_cast<std::uint32_t>(result));
}

MessageReply<std::u16string> WindowsDesktop::send_get_text(WindowHandle window, std::uint32_t buffer_units,
                                                           std::uint32_t timeout_ms) {
  // Zero units would make the `buffer_units - 1u` below wrap round to a huge limit.
  if (buffer_units == 0) return {MessageStatus::Failed, {}};
  std::u16string buffer(buffer_units, u'\0');
  DWORD_PTR result = 0;
  ::SetLastError(ERROR_SUCCESS);
  const LRESULT sent = ::SendMessageTimeoutW(to_hwnd(window), WM_GETTEXT, buffer_units,
                                             reinterpret_cast<LPARAM>(buffer.data()), kMessageFlags, timeout_ms, &result);
  // The result counts units without the terminator. The cap holds if a window claims more than
  // fits: with 10 units and an answer of 50, 9 are kept. With no answer it is 0 and the text is
  // empty.
  buffer.resize(std::min<std::size_t>(result, buffer_units - 1u));
  return reply(sent, result, std::move(buffer));
}

MessageReply<std::uint64_t> WindowsDesktop::send_get_selection(WindowHandle window, std::uint32_t timeout_ms) {
  DWORD_PTR result = 0;
  ::SetLastError(ERROR_SUCCESS);
  // The answer packs the start in the low 16 bits and the end in the next 16: a selection from 3
  // to 7 comes back as 0x00070003.
  const LRESULT sent = ::SendMessageTimeoutW(to_hwnd(window), EM_GETSEL, 0, 0, kMessageFlags, timeout_ms, &result);
  return reply(sent, result, static_cast<std::uint64_t>(result));
}

}  // namespace quorvel::platform::windows

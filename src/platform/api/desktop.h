#pragma once
// Windows, processes, keys and synthesized input of the desktop the user works on, in the
// Win32 vocabulary: each method names the call a Windows desktop makes for it. No method
// throws; failures come back as the "nothing" value each line states.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/api/desktop_types.h"
#include "platform/api/keys.h"

namespace quorvel::platform {

// Window style bits read from GWL_STYLE.
inline constexpr std::uint64_t kStyleMultiLine = 0x0004;  // ES_MULTILINE

// Mandatory integrity levels (the last sub-authority of the token's label SID).
inline constexpr std::uint32_t kIntegrityLow = 0x1000;
inline constexpr std::uint32_t kIntegrityMedium = 0x2000;
inline constexpr std::uint32_t kIntegrityHigh = 0x3000;
inline constexpr std::uint32_t kIntegritySystem = 0x4000;

struct WindowThreadProcess {
  ThreadId thread_id = 0;    // 0 when the window is gone
  ProcessId process_id = 0;  // 0 when the window is gone
};

// The integrity query of one process: OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION) +
// OpenProcessToken(TOKEN_QUERY), then GetTokenInformation(TokenIntegrityLevel).
struct IntegrityQuery {
  bool opened = false;                 // false: the process or its token could not be opened
  std::optional<std::uint32_t> level;  // only when opened and the label SID could be read
};

// The answer of one SendMessageTimeoutW(SMTO_BLOCK | SMTO_ABORTIFHUNG) call.
enum class MessageStatus {
  Answered,  // the window answered; `value` holds its result
  TimedOut,  // the window did not answer within the time-out, or is hung
  Failed,    // the window is gone or refused the message
};

template <typename T>
struct MessageReply {
  MessageStatus status = MessageStatus::Failed;
  T value{};
  bool ok() const { return status == MessageStatus::Answered; }
};

// GetGUIThreadInfo's caret: the window that owns it and the caret in that window's client
// coordinates (rcCaret).
struct ThreadCaret {
  WindowHandle window = 0;
  Rect caret;
};

class Desktop {
 public:
  virtual ~Desktop() = default;

  // GetForegroundWindow; 0 when no window is in front.
  virtual WindowHandle foreground_window() = 0;
  // GetAncestor(GA_ROOT); 0 when the window is gone (callers fall back to the window itself).
  virtual WindowHandle root_ancestor(WindowHandle window) = 0;
  // GetWindowThreadProcessId; zeros when the window is gone.
  virtual WindowThreadProcess window_thread_process(WindowHandle window) = 0;
  // GetCurrentProcessId: this program's own process.
  virtual ProcessId current_process_id() = 0;
  // IsWindow.
  virtual bool is_window(WindowHandle window) = 0;
  // GetClassNameW into 256 units, as UTF-8 (unpaired surrogates become U+FFFD); nullopt on failure.
  virtual std::optional<std::string> class_name(WindowHandle window) = 0;
  // GetWindowTextLengthW + GetWindowTextW, as UTF-8 (U+FFFD for unpaired surrogates); "" when
  // the window has no title or is gone.
  virtual std::string window_title(WindowHandle window) = 0;
  // GetWindowLongPtrW(GWL_STYLE); 0 when the window is gone.
  virtual std::uint64_t window_style(WindowHandle window) = 0;
  // SetForegroundWindow; true when the system granted it (it may still take effect later).
  virtual bool set_foreground_window(WindowHandle window) = 0;
  // GetWindowRect in screen pixels; nullopt when the window is gone.
  virtual std::optional<Rect> window_rect(WindowHandle window) = 0;
  // ClientToScreen of one point; nullopt when the window is gone.
  virtual std::optional<Point> client_to_screen(WindowHandle window, Point client) = 0;
  // GetGUIThreadInfo of a thread; nullopt when the call fails or the thread shows no caret.
  virtual std::optional<ThreadCaret> gui_thread_caret(ThreadId thread) = 0;

  // OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION) + QueryFullProcessImageNameW (flags 0,
  // 1024 units), as UTF-8; nullopt when the process cannot be opened or queried. The full
  // path: taking the file name is the caller's.
  virtual std::optional<std::string> process_image_path(ProcessId process) = 0;
  // Integrity level of another process.
  virtual IntegrityQuery process_integrity(ProcessId process) = 0;
  // Integrity level of this program's own token (OpenProcessToken on the current process).
  virtual IntegrityQuery own_integrity() = 0;

  // GetAsyncKeyState: true when the high bit is set (the key is down now).
  virtual bool is_key_down(std::uint16_t virtual_key) = 0;
  // One SendInput call with four keyboard inputs: Ctrl down, V down, V up, Ctrl up (scan
  // code 0, time 0). Answers how many of the four the system inserted.
  virtual std::uint32_t send_ctrl_v() = 0;

  // Classic edit-control messages, each one SendMessageTimeoutW with SMTO_BLOCK |
  // SMTO_ABORTIFHUNG and the given time-out; they never wait longer than it.
  // WM_GETTEXTLENGTH: the text length in UTF-16 units.
  virtual MessageReply<std::uint32_t> send_get_text_length(WindowHandle window, std::uint32_t timeout_ms) = 0;
  // WM_GETTEXT with a buffer of `buffer_units` units (wParam): the units copied, at most
  // buffer_units - 1 (the rest of the buffer is the terminating NUL).
  virtual MessageReply<std::u16string> send_get_text(WindowHandle window, std::uint32_t buffer_units,
                                                     std::uint32_t timeout_ms) = 0;
  // EM_GETSEL(0, 0): the raw result; start in the low 16 bits, end in the next 16 bits.
  virtual MessageReply<std::uint64_t> send_get_selection(WindowHandle window, std::uint32_t timeout_ms) = 0;
};

}  // namespace quorvel::platform

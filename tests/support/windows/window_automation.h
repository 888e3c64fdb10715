#pragma once
// A stand-in for UI Automation's client where there is none (Wine 8 has no UI Automation
// client: CUIAutomation is not registered and its class factory is unimplemented). It
// answers what Windows' own provider for Win32 controls answers, from the windows
// themselves: the focused window of the foreground thread (GetGUIThreadInfo) as the element,
// Edit for edit and RichEdit classes and Button for buttons, the label before a field as its
// name, ES_PASSWORD as the password flag, ES_READONLY as the value pattern's read-only flag,
// [42, handle] as the runtime id, and no text pattern (so classic Edits are read back by
// window messages). Calls on a window that is gone fail, as a live element's do.
//
// Only the element facts come from here: the clipboard, SendInput, the window-message
// read-back and the fields' own behaviour in the insert rows are all real.

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <string>

#include "platform/api/automation.h"
#include "platform/windows/wide_text.h"

namespace quorvel::platform::windows::testing {

class WindowElement final : public AutomationElement {
 public:
  explicit WindowElement(HWND window) : window_(window) {}

  std::optional<ProcessId> process_id() override {
    if (!alive()) return std::nullopt;
    DWORD process = 0;
    ::GetWindowThreadProcessId(window_, &process);
    return process;
  }
  std::optional<std::int32_t> control_type() override {
    if (!alive()) return std::nullopt;
    if (is_edit()) return kControlEdit;
    if (class_name() == L"button") return kControlButton;
    return kControlPane;
  }
  std::optional<bool> is_enabled() override { return alive() ? std::optional(::IsWindowEnabled(window_) != 0) : std::nullopt; }
  std::optional<bool> is_password() override {
    if (!alive()) return std::nullopt;
    return is_edit() && (style() & ES_PASSWORD) != 0;
  }
  std::optional<bool> is_keyboard_focusable() override { return alive() ? std::optional(true) : std::nullopt; }
  std::optional<std::string> name() override {
    if (!alive()) return std::nullopt;
    // The label just before the field names it; a button names itself.
    if (class_name() == L"button") return narrow(window_text(window_));
    HWND label = ::GetWindow(window_, GW_HWNDPREV);
    if (label == nullptr || class_name_of(label) != L"static") return std::string();
    return narrow(window_text(label));
  }
  std::optional<std::string> automation_id() override {
    return alive() ? std::optional(std::to_string(::GetDlgCtrlID(window_))) : std::nullopt;
  }
  std::optional<WindowHandle> native_window() override {
    return alive() ? std::optional(static_cast<WindowHandle>(reinterpret_cast<std::intptr_t>(window_)))
                   : std::nullopt;
  }
  std::optional<bool> is_multi_line() override { return std::nullopt; }
  std::optional<Rect> bounding_rectangle() override {
    RECT rect{};
    if (!alive() || !::GetWindowRect(window_, &rect)) return std::nullopt;
    return Rect{rect.left, rect.top, rect.right, rect.bottom};
  }
  std::optional<std::vector<std::int32_t>> runtime_id() override {
    if (!alive()) return std::nullopt;
    return std::vector<std::int32_t>{42, static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(window_))};
  }
  bool has_value_pattern() override { return alive() && is_edit(); }
  bool has_text_pattern() override { return false; }
  std::optional<bool> value_is_read_only() override {
    if (!has_value_pattern()) return std::nullopt;
    return (style() & ES_READONLY) != 0;
  }
  std::optional<std::u16string> value() override {
    if (!has_value_pattern()) return std::nullopt;
    DWORD_PTR length = 0;
    if (!::SendMessageTimeoutW(window_, WM_GETTEXTLENGTH, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 300, &length)) {
      return std::nullopt;
    }
    std::u16string text(length + 1, u'\0');
    DWORD_PTR copied = 0;
    if (!::SendMessageTimeoutW(window_, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                               SMTO_BLOCK | SMTO_ABORTIFHUNG, 300, &copied)) {
      return std::nullopt;
    }
    text.resize(std::min<std::size_t>(copied, length));
    return text;
  }
  std::optional<TextPatternReading> read_text_pattern() override { return std::nullopt; }

 private:
  bool alive() const { return ::IsWindow(window_) != 0; }
  LONG_PTR style() const { return ::GetWindowLongPtrW(window_, GWL_STYLE); }
  static std::wstring class_name_of(HWND window) {
    wchar_t name[256] = {};
    ::GetClassNameW(window, name, 256);
    std::wstring lower(name);
    for (wchar_t& unit : lower) unit = static_cast<wchar_t>(std::towlower(unit));
    return lower;
  }
  static std::wstring window_text(HWND window) {
    wchar_t text[256] = {};
    ::GetWindowTextW(window, text, 256);
    return text;
  }
  std::wstring class_name() const { return class_name_of(window_); }
  bool is_edit() const {
    const std::wstring name = class_name();
    return name == L"edit" || name.starts_with(L"richedit");
  }

  HWND window_;
};

class WindowAutomationClient final : public AutomationClient {
 public:
  std::unique_ptr<AutomationElement> focused_element() override {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    HWND foreground = ::GetForegroundWindow();
    if (foreground == nullptr) return nullptr;
    const DWORD thread = ::GetWindowThreadProcessId(foreground, nullptr);
    if (!::GetGUIThreadInfo(thread, &info) || info.hwndFocus == nullptr) return nullptr;
    return std::make_unique<WindowElement>(info.hwndFocus);
  }
};

class WindowAutomation final : public Automation {
 public:
  Result<std::unique_ptr<AutomationClient>> create_client() override {
    return std::unique_ptr<AutomationClient>(std::make_unique<WindowAutomationClient>());
  }
};

}  // namespace quorvel::platform::windows::testing

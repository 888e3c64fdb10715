// A small stand-in for a Windows practice management program, used by the Windows desktop
// tests and the insert benchmark: one window with the Win32 fields such programs have. A test
// drives it over standard input, one command a line, and gets one answer line for each on
// standard output, as it drives the GTK practice program on Linux:
//
//   focus NAME              -> "ok"              gives NAME the keyboard focus (and the window)
//   set NAME JSON-STRING    -> "ok"              replaces the field's text, caret at the end
//   get NAME                -> JSON-STRING       the field's text, line breaks as the field keeps them
//   select NAME START END   -> "ok"              selects UTF-16 units [START, END)
//   paste NAME              -> "ok"              pastes the clipboard into the field as the
//                                                user's Ctrl+V does (WM_PASTE)
//   hang MILLISECONDS       -> "ok"              answers, then its window thread stops for that
//                                                long, as a busy program does
//   quit                    -> (exits)
//
// Any other line answers "error ...". On start it prints "ready" once its window is in front.
// Fields, each an Edit unless named otherwise, after a label that names it: entry, notes
// (multi-line), rich (a multi-line RichEdit), limited (10 characters), readonly, password,
// button (a Button), rewriting (turns every pasted text into capitals), ignoring (swallows
// every paste, as a program that filters its input does).

#include <windows.h>

#include <cstdio>
#include <cwctype>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace {

constexpr UINT kRunCommand = WM_APP + 1;

std::map<std::string, HWND> g_fields;
HWND g_window = nullptr;
WNDPROC g_edit_procedure = nullptr;

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  std::wstring text(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                        static_cast<int>(text.size()));
  return text;
}

std::string narrow(const std::wstring& utf16) {
  if (utf16.empty()) return {};
  std::string text(::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                                         nullptr, nullptr),
                   '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), text.data(),
                        static_cast<int>(text.size()), nullptr, nullptr);
  return text;
}

std::wstring text_of(HWND field) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(field)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(field, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring clipboard_text(HWND owner) {
  std::wstring text;
  if (!::OpenClipboard(owner)) return text;
  if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* units = static_cast<const wchar_t*>(::GlobalLock(data))) {
      text = units;
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  return text;
}

// The rewriting and ignoring fields' own handling of a paste.
LRESULT CALLBACK field_procedure(HWND field, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PASTE) {
    if (field == g_fields["ignoring"]) return 0;
    if (field == g_fields["rewriting"]) {
      std::wstring text = clipboard_text(field);
      for (wchar_t& unit : text) unit = static_cast<wchar_t>(std::towupper(unit));
      ::SendMessageW(field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
      return 0;
    }
  }
  return ::CallWindowProcW(g_edit_procedure, field, message, wparam, lparam);
}

void answer(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string run_command(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  std::string name;
  in >> verb;
  if (verb == "quit") {
    ::PostQuitMessage(0);
    return "ok";
  }
  if (verb == "hang") {
    int milliseconds = 0;
    in >> milliseconds;
    answer("ok");
    ::Sleep(static_cast<DWORD>(milliseconds));
    return "";
  }
  in >> name;
  const auto found = g_fields.find(name);
  if (found == g_fields.end()) return "error unknown field " + name;
  HWND field = found->second;
  if (verb == "focus") {
    ::SetForegroundWindow(g_window);
    ::SetFocus(field);
    // Focusing by tab selects an Edit's text; tests want the caret at the end instead.
    ::SendMessageW(field, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    const int end = ::GetWindowTextLengthW(field);
    ::SendMessageW(field, EM_SETSEL, end, end);
    return "ok";
  }
  if (verb == "get") return nlohmann::json(narrow(text_of(field))).dump();
  if (verb == "set") {
    std::string rest;
    std::getline(in, rest);
    try {
      ::SetWindowTextW(field, wide(nlohmann::json::parse(rest).get<std::string>()).c_str());
    } catch (const std::exception& error) {
      return std::string("error ") + error.what();
    }
    const int end = ::GetWindowTextLengthW(field);
    ::SendMessageW(field, EM_SETSEL, end, end);
    return "ok";
  }
  if (verb == "select") {
    int start = 0;
    int end = 0;
    if (!(in >> start >> end)) return "error select needs START END";
    ::SendMessageW(field, EM_SETSEL, start, end);
    return "ok";
  }
  if (verb == "paste") {
    ::SendMessageW(field, WM_PASTE, 0, 0);
    return "ok";
  }
  return "error unknown command " + verb;
}

HWND add_field(const char* name, const wchar_t* label, const wchar_t* window_class, DWORD style, int& y,
               int height = 24) {
  // The label comes first, so UI Automation names the field after it.
  ::CreateWindowExW(0, L"STATIC", label, WS_CHILD | WS_VISIBLE, 10, y + 4, 140, 20, g_window, nullptr, nullptr,
                    nullptr);
  HWND field = ::CreateWindowExW(WS_EX_CLIENTEDGE, window_class, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 160,
                                 y, 420, height, g_window, reinterpret_cast<HMENU>(g_fields.size() + 100), nullptr,
                                 nullptr);
  g_fields[name] = field;
  y += height + 8;
  return field;
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunCommand) {
    auto* line = reinterpret_cast<std::string*>(lparam);
    const std::string reply = run_command(*line);
    if (!reply.empty()) answer(reply);
    delete line;
    return 0;
  }
  if (message == WM_DESTROY) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int main() {
  ::LoadLibraryW(L"msftedit.dll");
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = L"QuorvelPracticeWindow";
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  ::RegisterClassW(&window_class);
  g_window = ::CreateWindowExW(0, window_class.lpszClassName, L"Practice records", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               60, 60, 620, 520, nullptr, nullptr, window_class.hInstance, nullptr);

  int y = 10;
  add_field("entry", L"Subjective", L"EDIT", ES_AUTOHSCROLL, y);
  add_field("notes", L"Clinical notes", L"EDIT", ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, y, 80);
  add_field("rich", L"Treatment plan", L"RICHEDIT50W", ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, y, 80);
  HWND limited = add_field("limited", L"Weight", L"EDIT", ES_AUTOHSCROLL, y);
  ::SendMessageW(limited, EM_SETLIMITTEXT, 10, 0);
  add_field("readonly", L"Record number", L"EDIT", ES_AUTOHSCROLL | ES_READONLY, y);
  add_field("password", L"Password", L"EDIT", ES_AUTOHSCROLL | ES_PASSWORD, y);
  add_field("rewriting", L"Code", L"EDIT", ES_AUTOHSCROLL, y);
  add_field("ignoring", L"Reference", L"EDIT", ES_AUTOHSCROLL, y);
  HWND button = ::CreateWindowExW(0, L"BUTTON", L"Save", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 160, y,
                                  100, 28, g_window, reinterpret_cast<HMENU>(99), nullptr, nullptr);
  g_fields["button"] = button;
  g_edit_procedure = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
      g_fields["rewriting"], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(field_procedure)));
  ::SetWindowLongPtrW(g_fields["ignoring"], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(field_procedure));

  ::SetForegroundWindow(g_window);
  answer("ready");

  // Standard input is read on its own thread; each line runs on the window's thread.
  std::thread reader([] {
    char buffer[1 << 16];
    while (std::fgets(buffer, sizeof buffer, stdin) != nullptr) {
      std::string line(buffer);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      if (line.empty()) continue;
      ::PostMessageW(g_window, kRunCommand, 0, reinterpret_cast<LPARAM>(new std::string(line)));
    }
    ::PostMessageW(g_window, WM_CLOSE, 0, 0);
  });
  reader.detach();

  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  std::fflush(stdout);
  ::ExitProcess(0);
}

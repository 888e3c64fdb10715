// quorvel.exe itself under Wine, started as a person or the shell starts it: the start
// refused without the WebView2 Runtime, and (the test flavour with the driver playing the
// page through the seam, since Wine has no runtime) the scheme and start-up values written
// for the user, a second launch's sign-in link reaching the page of the first, and the
// tray's entries driven through the notification window's messages, down to quitting.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/windows/host/app_identity.h"
#include "platform/windows/host/notify_icon.h"
#include "platform/windows/host/test_seam_pipe.h"
#include "platform/windows/host/webview2_runtime.h"
#include "platform/windows/wide_text.h"

namespace quorvel::platform::windows {
namespace {

std::filesystem::path own_folder() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(path).parent_path();
}

std::filesystem::path program() { return own_folder() / "quorvel.exe"; }

// A started quorvel.exe with its standard error read back and its own user folders.
class Started {
 public:
  Started(const std::vector<std::wstring>& arguments, const std::map<std::wstring, std::wstring>& environment,
          const std::filesystem::path& user_folder, bool with_standard_error = true) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    ::CreatePipe(&read_end, &write_end, &inherit, 0);
    ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    stderr_ = read_end;
    std::wstring command = L"\"" + program().wstring() + L"\"";
    for (const auto& argument : arguments) command += L" \"" + argument + L"\"";
    // The parent's environment with the user's folders moved aside and the additions.
    std::map<std::wstring, std::wstring> variables;
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
      for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
        const std::wstring text = entry;
        const auto equals = text.find(L'=', 1);
        if (equals != std::wstring::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
      }
      ::FreeEnvironmentStringsW(block);
    }
    variables[L"APPDATA"] = (user_folder / "Roaming").wstring();
    variables[L"LOCALAPPDATA"] = (user_folder / "Local").wstring();
    for (const auto& [name, value] : environment) variables[name] = value;
    std::wstring block;
    for (const auto& [name, value] : variables) block += name + L"=" + value + L'\0';
    block += L'\0';
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without: as the desktop starts it, with nowhere for standard error to go.
    startup.dwFlags = with_standard_error ? STARTF_USESTDHANDLES : 0;
    startup.hStdInput = nullptr;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    started_ = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, with_standard_error,
                                CREATE_UNICODE_ENVIRONMENT | (with_standard_error ? 0 : DETACHED_PROCESS),
                                block.data(), nullptr, &startup, &process_) != FALSE;
    ::CloseHandle(write_end);
  }
  ~Started() {
    if (started_ && ::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(process_.hProcess, 9);
    if (started_) {
      ::CloseHandle(process_.hProcess);
      ::CloseHandle(process_.hThread);
    }
    ::CloseHandle(stderr_);
  }
  bool started() const { return started_; }
  DWORD process_id() const { return process_.dwProcessId; }
  // The exit code, or nullopt when it did not end within `limit_ms`.
  std::optional<DWORD> wait(DWORD limit_ms) {
    if (::WaitForSingleObject(process_.hProcess, limit_ms) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }
  // Everything it wrote on standard error, once it has ended.
  std::string error_output() {
    std::string text;
    char buffer[4096];
    DWORD bytes = 0;
    while (::ReadFile(stderr_, buffer, sizeof buffer, &bytes, nullptr) && bytes > 0) text.append(buffer, bytes);
    return text;
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION process_{};
  HANDLE stderr_ = nullptr;
};

std::string seam_request(const std::string& request) {
  const std::wstring name = test_seam_pipe_name();
  HANDLE pipe = INVALID_HANDLE_VALUE;
  for (int i = 0; i < 300 && pipe == INVALID_HANDLE_VALUE; ++i) {
    pipe = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE && !::WaitNamedPipeW(name.c_str(), 100)) ::Sleep(100);
  }
  if (pipe == INVALID_HANDLE_VALUE) return "no pipe";
  DWORD mode = PIPE_READMODE_MESSAGE;
  ::SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
  DWORD bytes = 0;
  ::WriteFile(pipe, request.data(), static_cast<DWORD>(request.size()), &bytes, nullptr);
  std::string reply;
  char buffer[4096];
  for (;;) {
    const BOOL done = ::ReadFile(pipe, buffer, sizeof buffer, &bytes, nullptr);
    reply.append(buffer, bytes);
    if (done || ::GetLastError() != ERROR_MORE_DATA) break;
  }
  ::CloseHandle(pipe);
  return reply;
}

// The page's lines until one holds `needle` (or ten seconds pass); all of them.
std::string page_lines_until(const std::string& needle) {
  std::string lines;
  for (int i = 0; i < 100 && lines.find(needle) == std::string::npos; ++i) {
    lines += seam_request("PageLines");
    ::Sleep(100);
  }
  return lines;
}

std::optional<std::wstring> user_value(const std::wstring& key, const wchar_t* name) {
  wchar_t value[1024] = {};
  DWORD size = sizeof value;
  if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(value);
}

HWND window_of_process(const wchar_t* class_name, DWORD process, HWND parent = nullptr) {
  for (HWND window = ::FindWindowExW(parent, nullptr, class_name, nullptr); window;
       window = ::FindWindowExW(parent, window, class_name, nullptr)) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == process) return window;
  }
  return nullptr;
}

class QuorvelExe : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(program())) GTEST_SKIP() << "quorvel.exe is not built beside the tests";
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    user_folder_ = std::filesystem::path(temp) / ("quorvel-exe-test-" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::create_directories(user_folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(user_folder_, ignored);
  }
  std::filesystem::path user_folder_;
};

TEST_F(QuorvelExe, WithoutTheWebViewRuntimeItSaysWhatToInstallAndEndsWithOne) {
  Started quorvel({}, {}, user_folder_);
  ASSERT_TRUE(quorvel.started());
  const auto code = quorvel.wait(30000);
  ASSERT_TRUE(code) << "still running";
  EXPECT_EQ(*code, 1u);
  std::string text = quorvel.error_output();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  EXPECT_EQ(text, std::string("quorvel failed to start: ") + kWebViewRuntimeMissing);
}

TEST_F(QuorvelExe, StartedFromTheDesktopTheFailureIsShownInAMessageBox) {
  Started quorvel({}, {}, user_folder_, false);
  ASSERT_TRUE(quorvel.started());
  HWND box = nullptr;
  for (int i = 0; i < 300 && !box; ++i) {
    box = window_of_process(L"#32770", quorvel.process_id());
    if (!box) ::Sleep(100);
  }
  ASSERT_NE(box, nullptr) << "no message box";
  wchar_t text[1024] = {};
  ::GetDlgItemTextW(box, 0xFFFF, text, 1024);
  EXPECT_EQ(narrow(text), std::string("quorvel failed to start: ") + kWebViewRuntimeMissing);
  ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(quorvel.wait(30000), std::optional<DWORD>(1));
}

TEST_F(QuorvelExe, TheRunningProgramTakesLinksAndTrayEntriesUntilQuitFromTheTray) {
  Started first({}, {{L"QUORVEL_TEST_PAGE", L"seam"}}, user_folder_);
  ASSERT_TRUE(first.started());
  ASSERT_EQ(seam_request("FirstRequest"), "ok\nnull") << "the seam answers once the program runs";

  // Written for the current user at start-up: the link scheme and the start-up value.
  const std::wstring exe = program().wstring();
  EXPECT_EQ(user_value(L"Software\\Classes\\quorvel\\shell\\open\\command", nullptr), L"\"" + exe + L"\" \"%1\"");
  EXPECT_EQ(user_value(L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"quorvel"),
            L"\"" + exe + L"\" --autostart");

  // A second launch hands its link over and ends at once, starting nothing.
  Started second({L"quorvel://auth/callback?code=abc&state=s1"}, {}, user_folder_);
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.wait(30000), std::optional<DWORD>(0));
  EXPECT_EQ(window_of_process(kPanelWindowClass, second.process_id()), nullptr);
  EXPECT_NE(page_lines_until("auth-callback").find(
                R"({"event":"auth-callback","payload":"quorvel://auth/callback?code=abc&state=s1"})"),
            std::string::npos);
  EXPECT_EQ(first.wait(0), std::nullopt) << "the first still runs";

  // The tray: a left click shows the panel, Settings… tells the page, Quit ends it with 0.
  const HWND tray = window_of_process(kTrayWindowClass, first.process_id());
  ASSERT_NE(tray, nullptr);
  const HWND panel = window_of_process(kPanelWindowClass, first.process_id());
  ASSERT_NE(panel, nullptr);
  ::SendMessageW(panel, WM_CLOSE, 0, 0);
  for (int i = 0; i < 50 && ::IsWindowVisible(panel); ++i) ::Sleep(100);
  EXPECT_FALSE(::IsWindowVisible(panel)) << "closing hides the panel while the tray is on";
  ::SendMessageW(tray, kNotifyIconCallback, 0, MAKELPARAM(WM_LBUTTONUP, 1));
  for (int i = 0; i < 50 && !::IsWindowVisible(panel); ++i) ::Sleep(100);
  EXPECT_TRUE(::IsWindowVisible(panel));
  ::SendMessageW(tray, WM_COMMAND, MAKEWPARAM(kFirstMenuCommand + 1, 0), 0);
  EXPECT_NE(page_lines_until("open-settings").find(R"({"event":"open-settings","payload":null})"), std::string::npos);
  ::SendMessageW(tray, WM_COMMAND, MAKEWPARAM(kFirstMenuCommand + 3, 0), 0);
  EXPECT_EQ(first.wait(30000), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace quorvel::platform::windows

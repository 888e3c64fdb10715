#pragma once
// A program built beside the test executable, started as a child process and driven one line
// at a time over its standard input and output (standard error passes through). Every read
// is bounded, so a child that hangs fails the test instead of stopping it; a child still
// running when this goes is ended.

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/wide_text.h"

namespace quorvel::platform::windows::testing {

// A file in the folder of the running test executable, where the build puts its programs.
inline std::wstring beside_this_program(const std::wstring& file_name) {
  wchar_t own[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, own, MAX_PATH);
  std::wstring folder(own, length);
  folder.resize(folder.find_last_of(L'\\') + 1);
  return folder + file_name;
}

class LineProcess {
 public:
  LineProcess(const std::wstring& file_name, const std::vector<std::string>& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE child_in = nullptr;
    HANDLE child_out = nullptr;
    if (!::CreatePipe(&child_in, &to_child_, &inherit, 0) || !::CreatePipe(&from_child_, &child_out, &inherit, 0)) {
      problem_ = "no pipes for " + narrow(file_name);
      return;
    }
    ::SetHandleInformation(to_child_, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(from_child_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_in;
    startup.hStdOutput = child_out;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    // The arguments are the tests' own words: quoted, never containing quotes.
    std::wstring command = L"\"" + beside_this_program(file_name) + L"\"";
    for (const auto& argument : arguments) command += L" \"" + wide(argument) + L"\"";
    const bool started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                          &startup, &process_);
    ::CloseHandle(child_in);
    ::CloseHandle(child_out);
    if (!started) problem_ = narrow(file_name) + " did not start";
  }

  ~LineProcess() {
    close_input();
    if (from_child_ != nullptr) ::CloseHandle(from_child_);
    if (process_.hProcess != nullptr) {
      if (::WaitForSingleObject(process_.hProcess, 5000) != WAIT_OBJECT_0) ::TerminateProcess(process_.hProcess, 1);
      ::CloseHandle(process_.hProcess);
      ::CloseHandle(process_.hThread);
    }
  }
  LineProcess(const LineProcess&) = delete;
  LineProcess& operator=(const LineProcess&) = delete;

  bool started() const { return problem_.empty(); }
  const std::string& problem() const { return problem_; }
  DWORD process_id() const { return process_.dwProcessId; }

  bool send(const std::string& line) {
    if (to_child_ == nullptr) return false;
    const std::string text = line + "\n";
    DWORD written = 0;
    return ::WriteFile(to_child_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
  }

  // The next line, without its LF (a CR before it stays: it is the child's to write or not);
  // nullopt on time-out or end of output.
  std::optional<std::string> read_line(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto end = pending_.find('\n');
      if (end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
      }
      DWORD available = 0;
      if (!::PeekNamedPipe(from_child_, nullptr, 0, nullptr, &available, nullptr)) return std::nullopt;
      if (available == 0) {
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      std::string chunk(available, '\0');
      DWORD got = 0;
      if (!::ReadFile(from_child_, chunk.data(), available, &got, nullptr)) return std::nullopt;
      pending_.append(chunk, 0, got);
    }
  }

  // Ends the child's input: a line program's signal to finish.
  void close_input() {
    if (to_child_ != nullptr) ::CloseHandle(to_child_);
    to_child_ = nullptr;
  }

  // The exit code once it ended; nullopt when it still runs after `timeout`.
  std::optional<DWORD> wait(std::chrono::milliseconds timeout) {
    if (process_.hProcess == nullptr ||
        ::WaitForSingleObject(process_.hProcess, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
      return std::nullopt;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  HANDLE to_child_ = nullptr;
  HANDLE from_child_ = nullptr;
  PROCESS_INFORMATION process_{};
  std::string pending_;
  std::string problem_;
};

}  // namespace quorvel::platform::windows::testing

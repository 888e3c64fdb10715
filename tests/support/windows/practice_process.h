#pragma once
// The Win32 practice program (quorvel-practice.exe, built beside the test executables) as a
// child process driven one line at a time over its standard input and output. Every read is
// bounded, so a practice program that hangs fails the test instead of stopping it.

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "bridge/json.h"

namespace quorvel::platform::windows::testing {

class PracticeProcess {
 public:
  PracticeProcess() {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE child_in = nullptr;
    HANDLE child_out = nullptr;
    if (!::CreatePipe(&child_in, &to_child_, &inherit, 0) || !::CreatePipe(&from_child_, &child_out, &inherit, 0)) {
      problem_ = "no pipes for the practice program";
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
    std::wstring command = L"\"" + program_path() + L"\"";
    const bool started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                          &startup, &process_);
    ::CloseHandle(child_in);
    ::CloseHandle(child_out);
    if (!started) {
      problem_ = "the practice program did not start";
      return;
    }
    if (read_line(std::chrono::seconds(30)) != "ready") problem_ = "the practice program did not come up";
  }

  ~PracticeProcess() {
    if (process_.hProcess != nullptr) {
      send("quit");
      if (::WaitForSingleObject(process_.hProcess, 5000) != WAIT_OBJECT_0) ::TerminateProcess(process_.hProcess, 1);
      ::CloseHandle(process_.hProcess);
      ::CloseHandle(process_.hThread);
    }
    if (to_child_ != nullptr) ::CloseHandle(to_child_);
    if (from_child_ != nullptr) ::CloseHandle(from_child_);
  }
  PracticeProcess(const PracticeProcess&) = delete;
  PracticeProcess& operator=(const PracticeProcess&) = delete;

  bool ready() const { return problem_.empty(); }
  const std::string& problem() const { return problem_; }
  DWORD process_id() const { return process_.dwProcessId; }

  // One command; its answer line, or "" when none came within 10 s.
  std::string command(const std::string& line) {
    if (!send(line)) return "";
    return read_line(std::chrono::seconds(10)).value_or("");
  }
  // The field's text with its line breaks as LF, as every desktop's contract rows state it.
  std::string field_text(const std::string& field) {
    const Json text = Json::parse(command("get " + field), nullptr, false);
    if (!text.is_string()) return "<no answer>";
    const std::string raw = text.get<std::string>();
    std::string lf;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\r') {
        lf.push_back(raw[i]);
      } else if (i + 1 == raw.size() || raw[i + 1] != '\n') {
        lf.push_back('\n');  // a lone CR, as RichEdit keeps a line break
      }
    }
    return lf;
  }

 private:
  static std::wstring program_path() {
    wchar_t own[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, own, MAX_PATH);
    std::wstring folder(own, length);
    folder.resize(folder.find_last_of(L'\\') + 1);
    return folder + L"quorvel-practice.exe";
  }

  bool send(const std::string& line) {
    const std::string text = line + "\n";
    DWORD written = 0;
    return ::WriteFile(to_child_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
  }

  std::optional<std::string> read_line(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto end = pending_.find('\n');
      if (end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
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

  HANDLE to_child_ = nullptr;
  HANDLE from_child_ = nullptr;
  PROCESS_INFORMATION process_{};
  std::string pending_;
  std::string problem_;
};

}  // namespace quorvel::platform::windows::testing

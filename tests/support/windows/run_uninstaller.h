#pragma once
// The installer's own uninstaller, run silently where a test installed the real release:
// it takes the scheme, start-up value and uninstall entry away again. It runs from a copy of
// itself and returns at once, so this waits for its work: uninstall.exe gone, then the
// folder (removing the folder alongside fails while its removal is pending). A folder that
// keeps files the uninstaller does not know stays.

#include <windows.h>

#include <filesystem>
#include <string>

namespace quorvel::testing {

inline void run_uninstaller(const std::filesystem::path& folder) {
  std::wstring command = L"\"" + (folder / "uninstall.exe").wstring() + L"\" /S";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    ::WaitForSingleObject(process.hProcess, 60000);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
  }
  for (int i = 0; i < 300 && std::filesystem::exists(folder / "uninstall.exe"); ++i) ::Sleep(100);
  for (int i = 0; i < 30 && std::filesystem::exists(folder); ++i) ::Sleep(100);
}

}  // namespace quorvel::testing

#pragma once
// Updates on Windows: a release is the per-user installer. Windows lets a running
// program's files be renamed but not overwritten, so installing moves the program's files
// aside, runs the installer silently into the program's own folder and waits for it; a
// failed installer gets the files moved back. Restarting starts the installed quorvel.exe,
// which waits for this process to end before it claims the single-instance lock, and ends
// this one. settle() deletes the files moved aside.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/api/installation.h"

namespace quorvel::platform::windows {

// The machine-wide program folders (Program Files, its x86 and x64 forms) as the system
// names them; an organisation installs there, and updates it.
std::vector<std::filesystem::path> machine_program_folders();

// `path` lies inside `folder` (either letter case, any trailing separators on the folder).
bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

// The installer's command line: its own quoted path, the silent switch and the install
// folder, which the installer reads to the end of the line, unquoted.
std::wstring installer_command_line(const std::filesystem::path& installer, const std::filesystem::path& folder);

// This process's command line with its program replaced by `program` (quoted); the
// arguments stay as they were written.
std::wstring command_line_for(const std::filesystem::path& program, const std::wstring& own_command_line);

// Names the process a restarted program waits for: an inheritable handle's value.
inline constexpr const wchar_t* kPreviousProcessVariable = L"QUORVEL_UPDATE_PREVIOUS_PROCESS";

// In a program started by restart(): waits (at most `limit_ms`) until the process it
// replaces has ended, so the single-instance lock is free. Does nothing otherwise.
void wait_for_replaced_process(unsigned limit_ms = 30000);

class WindowsInstallation final : public Installation {
 public:
  // `executable`: the running program; empty means this process's own. `installer_limit_ms`:
  // how long the installer may run before it is stopped and the update undone.
  explicit WindowsInstallation(std::filesystem::path executable = {},
                               std::vector<std::filesystem::path> program_folders = machine_program_folders(),
                               unsigned installer_limit_ms = 10 * 60 * 1000);

  std::string platform_key() override;
  InstallationFacts facts() override;
  Status install(const std::filesystem::path& package, std::string_view version) override;
  void restart(bool install_failed) override;
  void settle() override;

 private:
  std::filesystem::path executable_;
  std::vector<std::filesystem::path> program_folders_;
  unsigned installer_limit_ms_;
};

// The files the installer writes that may be in use while it runs, and their name once
// moved aside.
inline constexpr const wchar_t* kReplacedFiles[] = {L"quorvel.exe", L"WebView2Loader.dll", L"quorvel-bridge.exe"};
inline constexpr const wchar_t* kAsideSuffix = L".previous";

}  // namespace quorvel::platform::windows

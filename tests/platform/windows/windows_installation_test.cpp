// The Windows installation the updater replaces: which installations the organisation
// manages, the installer's and the restart's command lines, installing a release over a
// program whose files are in use (the real installer, under Wine) and undoing a failed
// one, and a restarted program waiting for the one it replaces.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>

#include "platform/windows/win_installation.h"
#include "support/windows/run_uninstaller.h"

namespace quorvel::platform::windows {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing program file shows up below
// as a failed comparison with "old" and not as an exception.
std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

struct ManagedRow {
  const wchar_t* executable;
  bool managed;
};

TEST(WindowsInstallation, ManagedUnderTheMachineWideProgramFoldersOnly) {
  const std::vector<fs::path> folders = {L"C:\\Program Files", L"C:\\Program Files (x86)\\"};
  // The match ignores letter case and takes either slash, but has to end at a folder boundary:
  // "Program Files Extra" and "Program Filesquorvel.exe" both begin with the text of the first
  // folder and are still not inside it.
  const ManagedRow rows[] = {
      {L"C:\\Program Files\\quorvel\\quorvel.exe", true},
      {L"c:\\PROGRAM FILES\\quorvel\\quorvel.exe", true},
      {L"C:\\Program Files (x86)\\quorvel\\quorvel.exe", true},
      {L"C:/Program Files/quorvel/quorvel.exe", true},
      {L"C:\\Program Files Extra\\quorvel\\quorvel.exe", false},
      {L"C:\\Program Filesquorvel.exe", false},
      {L"C:\\Users\\vet\\AppData\\Local\\Programs\\quorvel\\quorvel.exe", false},
      {L"D:\\Program Files\\quorvel\\quorvel.exe", false},
  };
  for (const ManagedRow& row : rows) {
    WindowsInstallation installation(row.executable, folders);
    EXPECT_EQ(installation.facts().foreign_owner, row.managed) << fs::path(row.executable).string();
  }
}

TEST(WindowsInstallation, TheSystemNamesItsProgramFolders) {
  const auto folders = machine_program_folders();
  ASSERT_FALSE(folders.empty());
  WindowsInstallation installation(folders.front() / "quorvel" / "quorvel.exe");
  EXPECT_TRUE(installation.facts().foreign_owner);
  EXPECT_EQ(installation.platform_key(), "windows-x86_64");
}

TEST(WindowsInstallation, ReplaceableOnlyWhereTheInstallerLeftItsUninstaller) {
  const fs::path folder = fs::temp_directory_path() / "quorvel-installation-replaceable";
  fs::remove_all(folder);
  fs::create_directories(folder);
  write(folder / "quorvel.exe", "program");
  // The same object is asked before and after uninstall.exe appears, so facts() has to look at the
  // disk on each call; an answer kept from construction would fail the second check.
  WindowsInstallation installation(folder / "quorvel.exe", {});
  EXPECT_FALSE(installation.facts().replaceable);
  write(folder / "uninstall.exe", "uninstaller");
  EXPECT_TRUE(installation.facts().replaceable);
  fs::remove_all(folder);
}

TEST(WindowsInstallation, CommandLinesAreBuiltFromKnownPartsOnly) {
  // The /D= folder comes last and without quotes although it holds a space, while the setup path
  // is quoted; the folder's trailing backslash is dropped.
  EXPECT_EQ(installer_command_line(L"C:\\Users\\vet\\Temp\\setup 1.exe", L"C:\\Users\\vet\\My Programs\\quorvel\\"),
            L"\"C:\\Users\\vet\\Temp\\setup 1.exe\" /S /D=C:\\Users\\vet\\My Programs\\quorvel");
  struct Row {
    const wchar_t* own;
    const wchar_t* restarted;
  };
  // Only the program at the front is exchanged, and the new one is quoted in each row. A quoted
  // program ends at its closing quote, so the space in "old dir" does not cut it short; an
  // unquoted one ends at the first space. What follows is carried over unchanged, inner quotes
  // included.
  const Row rows[] = {
      {L"\"C:\\old dir\\quorvel.exe\" --autostart \"quorvel://x y\"", L"\"C:\\new\\quorvel.exe\" --autostart \"quorvel://x y\""},
      {L"C:\\old\\quorvel.exe --autostart", L"\"C:\\new\\quorvel.exe\" --autostart"},
      {L"quorvel.exe", L"\"C:\\new\\quorvel.exe\""},
      {L"\"C:\\old\\quorvel.exe\"", L"\"C:\\new\\quorvel.exe\""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(command_line_for(L"C:\\new\\quorvel.exe", row.own), row.restarted) << fs::path(row.own).string();
  }
}

// A folder as the installer leaves it, with the running program's files ("old").
fs::path installed_folder(const char* name) {
  const fs::path folder = fs::temp_directory_path() / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const char* file : {"quorvel.exe", "WebView2Loader.dll", "uninstall.exe"}) write(folder / file, "old");
  return folder;
}

TEST(WindowsInstallation, AFailedInstallerPutsTheProgramBack) {
  const fs::path folder = installed_folder("quorvel-installation-failed");
  write(folder / "not-a-program.exe", "this is text");
  // Two ways to fail at starting the installer: no file at all, and a file Windows cannot run.
  // After either one the old contents must stand under their own names, with no .previous copy of
  // the program left.
  for (const fs::path& package : {folder / "missing.exe", folder / "not-a-program.exe"}) {
    WindowsInstallation installation(folder / "quorvel.exe", {});
    EXPECT_FALSE(installation.install(package, "9.1.0").ok()) << package.string();
    EXPECT_EQ(contents(folder / "quorvel.exe"), "old");
    EXPECT_EQ(contents(folder / "WebView2Loader.dll"), "old");
    EXPECT_FALSE(fs::exists(folder / "quorvel.exe.previous"));
  }
  fs::remove_all(folder);
}

TEST(WindowsInstallation, InstallsTheReleaseOverAProgramInUseAndSettlesAfterwards) {
  const char* installer = std::getenv("QUORVEL_WINDOWS_INSTALLER");
  if (!installer || !*installer) GTEST_SKIP() << "QUORVEL_WINDOWS_INSTALLER not set: scripts/windows-installer.sh makes it";
  // Wine shows the Unix root as drive Z:, so /tmp/setup.exe becomes Z:\tmp\setup.exe;
  // make_preferred turns the slashes round.
  const fs::path setup = fs::path(installer[0] == '/' ? "Z:" + std::string(installer) : std::string(installer)).make_preferred();
  const fs::path folder = installed_folder("quorvel-installation-update");
  {
    // The running program's file is open as Windows keeps it: no writing, no deleting.
    const HANDLE running = ::CreateFileW((folder / "quorvel.exe").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(running, INVALID_HANDLE_VALUE);
    WindowsInstallation installation(folder / "quorvel.exe", {});
    // The handle refuses writers but shares deletion, which Windows also asks for when a file is
    // renamed. The old program can therefore be moved aside while it is in use, though not written
    // over.
    const Status installed = installation.install(setup, "9.1.0");
    ::CloseHandle(running);
    // Checked only after the handle is closed, since a failing ASSERT leaves the test at once and
    // would keep the file open.
    ASSERT_TRUE(installed.ok()) << installed.error();
    EXPECT_EQ(contents(folder / "quorvel.exe").substr(0, 2), "MZ");
    EXPECT_EQ(contents(folder / "quorvel.exe.previous"), "old");
    EXPECT_EQ(contents(folder / "WebView2Loader.dll.previous"), "old");
    EXPECT_TRUE(installation.facts().replaceable);
    installation.settle();
    EXPECT_FALSE(fs::exists(folder / "quorvel.exe.previous"));
    EXPECT_FALSE(fs::exists(folder / "WebView2Loader.dll.previous"));
    EXPECT_TRUE(fs::exists(folder / "quorvel.exe"));
  }
  // Its scheme, start-up value and uninstall entry go again, for the installer's own test.
  quorvel::testing::run_uninstaller(folder);
  std::error_code left_behind;
  fs::remove_all(folder, left_behind);
}

TEST(WindowsInstallation, ARestartedProgramWaitsForTheOneItReplaces) {
  // The replaced program: the practice program beside this one, ended a moment later.
  wchar_t own[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, own, MAX_PATH);
  const fs::path program = fs::path(own).parent_path() / "quorvel-practice.exe";
  // CreateProcessW may write into its command line, so it gets a mutable string.
  std::wstring command = L"\"" + program.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child));
  ::CloseHandle(child.hThread);
  std::thread ender([process = child.hProcess] {
    ::Sleep(1000);
    ::TerminateProcess(process, 0);
  });
  HANDLE waited = nullptr;
  // wait_for_replaced_process gets a handle of its own, passed as a decimal number in the
  // environment variable. The test keeps child.hProcess to read the exit code afterwards.
  ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), child.hProcess, ::GetCurrentProcess(), &waited, SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0));
  ::SetEnvironmentVariableW(kPreviousProcessVariable, std::to_wstring(reinterpret_cast<std::uintptr_t>(waited)).c_str());
  wait_for_replaced_process();
  DWORD code = 0;
  EXPECT_TRUE(::GetExitCodeProcess(child.hProcess, &code));
  EXPECT_NE(code, STILL_ACTIVE);
  // Zero means the variable no longer exists; even an empty value would report room for its
  // terminator.
  EXPECT_EQ(::GetEnvironmentVariableW(kPreviousProcessVariable, nullptr, 0), 0u);
  // The thread uses the process handle, so it has to finish before the handle is closed.
  ender.join();
  ::CloseHandle(child.hProcess);

  // Anything else in the variable is no process of ours: nothing waits.
  for (const wchar_t* value : {L"", L"abc", L"12x", L"4"}) {
    ::SetEnvironmentVariableW(kPreviousProcessVariable, value);
    const ULONGLONG started = ::GetTickCount64();
    // A wait that used up its 5000 milliseconds would break the 4000 limit. The last value, "4",
    // is a well-formed number, so reading the digits is not enough to turn it down.
    wait_for_replaced_process(5000);
    EXPECT_LT(::GetTickCount64() - started, 4000u) << fs::path(value).string();
  }
  ::SetEnvironmentVariableW(kPreviousProcessVariable, nullptr);
}

}  // namespace
}  // namespace quorvel::platform::windows

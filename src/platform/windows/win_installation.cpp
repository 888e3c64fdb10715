/*
 * Replaces the installed program with a new release and hands over to it. install() records each
 * file it renames in a list, and that list is the whole undo record: whichever later step fails,
 * the listed files go back to their old names. restart() and wait_for_replaced_process() are two
 * ends of one handover between processes, an inheritable handle whose number travels in an
 * environment variable. settle() clears the renamed files, which Windows refuses to delete while a
 * process still runs from them.
 */
#include "platform/windows/win_installation.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <cstdint>
#include <cwchar>
#include <system_error>

#include "common/trace.h"
#include "platform/windows/handle.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win_error.h"
#include "platform/windows/win_files.h"

namespace quorvel::platform::windows {
namespace fs = std::filesystem;
namespace {

// "C:\Apps\\" becomes "C:\Apps". Text made of separators alone becomes empty, which lies_inside()
// answers with false.
std::wstring without_trailing_separators(std::wstring text) {
  while (!text.empty() && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
  return text;
}

// The suffix goes after the whole name, so quorvel.exe becomes quorvel.exe.previous in the same
// folder and the move stays a rename on one volume.
fs::path aside(const fs::path& file) { return fs::path(file.wstring() + kAsideSuffix); }

// Moves the files that are there aside; on a failure moves back what it moved.
Status move_files_aside(const fs::path& folder, std::vector<fs::path>& moved) {
  for (const wchar_t* name : kReplacedFiles) {
    const fs::path file = folder / name;
    // A file that is absent is neither moved nor listed, so undoing does not look for it.
    if (::GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    // An earlier update's leftover that settle() could not delete yet.
    if (!::DeleteFileW(aside(file).c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
      return fail("cannot remove " + narrow(aside(file).wstring()) + ": " + last_error_text());
    }
    // Without a replace flag the rename fails if the target name exists, which is why the leftover
    // is deleted first.
    if (!::MoveFileExW(file.c_str(), aside(file).c_str(), 0)) {
      return fail("cannot move " + narrow(file.wstring()) + " aside: " + last_error_text());
    }
    // Listed only once the rename has succeeded: the caller gets the partial list even when a
    // later file fails, and puts back exactly these.
    moved.push_back(file);
  }
  return Status::success();
}

// Replaces whatever a failed installer already wrote under the old names. A file that cannot be
// restored is traced and the loop goes on, so one failure does not strand the others.
void move_files_back(const std::vector<fs::path>& moved) {
  for (const fs::path& file : moved) {
    if (!::MoveFileExW(aside(file).c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      trace("could not put " + narrow(file.wstring()) + " back after the failed update: " + last_error_text());
    }
  }
}

Status run_installer(const fs::path& installer, const fs::path& folder, unsigned limit_ms) {
  // Not const: CreateProcessW may write into the command line buffer it is given.
  std::wstring command = installer_command_line(installer, folder);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // The program named outright: no search, no ".exe" appended, no shell.
  if (!::CreateProcessW(installer.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
    return fail("cannot start the installer: " + last_error_text());
  }
  const Handle process(started.hProcess);
  const Handle thread(started.hThread);
  // Terminating only requests the end, so a second wait of up to five seconds follows; files the
  // installer still held open could otherwise block moving the old ones back.
  if (::WaitForSingleObject(process.get(), limit_ms) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.get(), 1);
    ::WaitForSingleObject(process.get(), 5000);
    return fail("the installer did not finish in time");
  }
  DWORD code = 1;
  if (!::GetExitCodeProcess(process.get(), &code)) return fail("the installer's result is unknown: " + last_error_text());
  if (code != 0) return fail("the installer failed with exit code " + std::to_string(code));
  return Status::success();
}

}  // namespace

std::vector<fs::path> machine_program_folders() {
  std::vector<fs::path> folders;
  // Folders the system does not know are skipped. Two ids may name the same folder; the duplicate
  // does no harm, since facts() only sets a flag.
  for (const KNOWNFOLDERID& id : {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86, FOLDERID_ProgramFilesX64}) {
    PWSTR path = nullptr;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path && *path) {
      folders.emplace_back(path);
    }
    ::CoTaskMemFree(path);
  }
  return folders;
}

// Compares text only, so neither path has to exist. The folder itself does not count as inside.
bool lies_inside(const fs::path& path, const fs::path& folder) {
  const std::wstring inner = fs::path(path).make_preferred().wstring();
  const std::wstring outer = without_trailing_separators(fs::path(folder).make_preferred().wstring());
  // The separator check keeps sibling names apart: "C:\Program Files" has 16 characters, and
  // "C:\Program Files (x86)\a.exe" has a blank at index 16, so it is not inside.
  if (outer.empty() || inner.size() <= outer.size() + 1 || inner[outer.size()] != L'\\') return false;
  return ::CompareStringOrdinal(inner.c_str(), static_cast<int>(outer.size()), outer.c_str(),
                                static_cast<int>(outer.size()), TRUE) == CSTR_EQUAL;
}

std::wstring installer_command_line(const fs::path& installer, const fs::path& folder) {
  return L"\"" + installer.wstring() + L"\" /S /D=" + without_trailing_separators(fs::path(folder).make_preferred().wstring());
}

// From "C:\old\a.exe" --tray, quotes included, the part kept is " --tray" with its leading blank.
// A missing closing quote makes the whole line the program's token, leaving no arguments.
std::wstring command_line_for(const fs::path& program, const std::wstring& own_command_line) {
  // The program's own token ends at the closing quote, or at the first blank unquoted.
  std::size_t end = 0;
  if (!own_command_line.empty() && own_command_line[0] == L'"') {
    end = own_command_line.find(L'"', 1);
    end = end == std::wstring::npos ? own_command_line.size() : end + 1;
  } else {
    end = own_command_line.find_first_of(L" \t");
    if (end == std::wstring::npos) end = own_command_line.size();
  }
  return L"\"" + program.wstring() + L"\"" + own_command_line.substr(end);
}

void wait_for_replaced_process(unsigned limit_ms) {
  wchar_t value[32] = {};
  const DWORD length = ::GetEnvironmentVariableW(kPreviousProcessVariable, value, 32);
  // Zero means unset or empty, and 32 or more means the value did not fit. A 64-bit number has at
  // most 20 digits, so a value written by restart() fits.
  if (length == 0 || length >= 32) return;
  // Once: a later restart names its own process.
  ::SetEnvironmentVariableW(kPreviousProcessVariable, nullptr);
  wchar_t* end = nullptr;
  const unsigned long long number = std::wcstoull(value, &end, 10);
  if (end == value || *end != L'\0' || number == 0) return;
  // An inherited handle has the same value in the child as in the parent, so the number can be
  // used directly.
  const HANDLE previous = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(number));
  // Only a process handle we were given is waited for and closed.
  if (::GetProcessId(previous) == 0) return;
  if (::WaitForSingleObject(previous, limit_ms) != WAIT_OBJECT_0) trace("the replaced program did not end in time");
  ::CloseHandle(previous);
}

WindowsInstallation::WindowsInstallation(fs::path executable, std::vector<fs::path> program_folders,
                                         unsigned installer_limit_ms)
    : executable_(std::move(executable)),
      program_folders_(std::move(program_folders)),
      installer_limit_ms_(installer_limit_ms) {
  // If the lookup fails the path stays empty, and facts(), install() and settle() each test for
  // that.
  if (executable_.empty()) {
    auto own = own_executable();
    if (own) executable_ = *own;
  }
}

std::string WindowsInstallation::platform_key() { return "windows-x86_64"; }

InstallationFacts WindowsInstallation::facts() {
  InstallationFacts facts;
  if (executable_.empty()) return facts;
  for (const fs::path& folder : program_folders_) {
    if (lies_inside(executable_, folder)) facts.foreign_owner = true;
  }
  // The installer leaves its uninstaller beside the program; a build tree or a copy by hand
  // has none, and no installer would know where it stands.
  std::error_code error;
  // With the error argument a failed query gives false instead of throwing.
  facts.replaceable = fs::is_regular_file(executable_.parent_path() / "uninstall.exe", error);
  return facts;
}

Status WindowsInstallation::install(const fs::path& package, std::string_view version) {
  if (executable_.empty()) return fail("the running program's file is unknown");
  const fs::path folder = executable_.parent_path();
  std::vector<fs::path> moved;
  if (Status aside = move_files_aside(folder, moved); !aside) {
    move_files_back(moved);
    return aside;
  }
  if (Status installed = run_installer(package, folder, installer_limit_ms_); !installed) {
    move_files_back(moved);
    return fail("installing " + std::string(version) + ": " + installed.error());
  }
  // Exit code 0 is not enough: the old program may have been renamed away, so a missing file at
  // its path counts as a failure and is undone.
  if (::GetFileAttributesW(executable_.c_str()) == INVALID_FILE_ATTRIBUTES) {
    move_files_back(moved);
    return fail("installing " + std::string(version) + ": the installer left no " + narrow(executable_.filename().wstring()));
  }
  return Status::success();
}

// Returns only on failure, with this process still running; on success it ends the process.
void WindowsInstallation::restart(bool install_failed) {
  HANDLE own = nullptr;
  // GetCurrentProcess() gives a pseudo handle that would mean the child itself there, so a real,
  // inheritable one is made. Its two rights are what the child's wait and GetProcessId need.
  if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &own, SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION,
                         TRUE, 0)) {
    trace("restart failed: " + last_error_text());
    return;
  }
  const Handle inheritable(own);
  const std::wstring handle_value = std::to_wstring(reinterpret_cast<std::uintptr_t>(own));
  ::SetEnvironmentVariableW(kPreviousProcessVariable, handle_value.c_str());
  ::SetEnvironmentVariableW(wide(kInstallFailedVariable).c_str(), install_failed ? L"1" : nullptr);
  std::wstring command = command_line_for(executable_, ::GetCommandLineW());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  const BOOL ok = ::CreateProcessW(executable_.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                   &startup, &started);
  ::SetEnvironmentVariableW(kPreviousProcessVariable, nullptr);
  if (!ok) {
    trace("restart into " + narrow(executable_.wstring()) + " failed: " + last_error_text());
    return;
  }
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  // The new program waits for this process to be gone before it takes the lock.
  ::ExitProcess(0);
}

void WindowsInstallation::settle() {
  if (executable_.empty()) return;
  for (const wchar_t* name : kReplacedFiles) {
    const fs::path leftover = aside(executable_.parent_path() / name);
    // A leftover still in use is only traced; the next update tries again to delete it before
    // renaming.
    if (!::DeleteFileW(leftover.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
      trace("could not remove the previous version's " + narrow(leftover.wstring()) + ": " + last_error_text());
    }
  }
}

}  // namespace quorvel::platform::windows

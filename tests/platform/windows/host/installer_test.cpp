// The per-user installer (scripts/windows-installer.sh) under Wine: installed passively,
// with the files, the scheme, the start-up value and the uninstall entry; installed again
// as an update keeping the user's start-up choice; uninstalled, leaving nothing behind.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace quorvel::platform::windows {
namespace {

namespace fs = std::filesystem;

constexpr wchar_t kSchemeKey[] = L"Software\\Classes\\quorvel";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\quorvel";

std::optional<std::wstring> user_value(const wchar_t* key, const wchar_t* name) {
  wchar_t value[1024] = {};
  DWORD size = sizeof value;
  if (::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(value);
}

bool key_exists(const wchar_t* key) {
  HKEY opened = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  ::RegCloseKey(opened);
  return true;
}

fs::path known(const wchar_t* variable) {
  wchar_t value[MAX_PATH] = {};
  ::GetEnvironmentVariableW(variable, value, MAX_PATH);
  return value;
}

std::optional<DWORD> run(const std::wstring& command_line, DWORD limit_ms = 60000) {
  std::wstring command = command_line;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return std::nullopt;
  }
  std::optional<DWORD> code;
  if (::WaitForSingleObject(process.hProcess, limit_ms) == WAIT_OBJECT_0) {
    DWORD exit_code = 0;
    ::GetExitCodeProcess(process.hProcess, &exit_code);
    code = exit_code;
  }
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  return code;
}

TEST(QuorvelInstaller, InstallsPassivelyUpdatesAndUninstallsWithoutATrace) {
  const char* installer = std::getenv("QUORVEL_WINDOWS_INSTALLER");
  if (!installer || !*installer) GTEST_SKIP() << "QUORVEL_WINDOWS_INSTALLER not set: scripts/windows-installer.sh makes it";
  // A path of the machine that runs Wine: its root is drive Z:.
  const fs::path setup = fs::path(installer[0] == '/' ? "Z:" + std::string(installer) : std::string(installer)).make_preferred();
  const fs::path folder = known(L"LOCALAPPDATA") / "Programs" / "quorvel";
  const std::wstring exe = (folder / "quorvel.exe").wstring();

  ASSERT_EQ(run(L"\"" + setup.wstring() + L"\" /S"), std::optional<DWORD>(0));
  for (const char* file : {"quorvel.exe", "WebView2Loader.dll", "uninstall.exe"}) {
    EXPECT_TRUE(fs::exists(folder / file)) << file;
  }
  EXPECT_EQ(user_value(L"Software\\Classes\\quorvel\\shell\\open\\command", nullptr), L"\"" + exe + L"\" \"%1\"");
  EXPECT_EQ(user_value(L"Software\\Classes\\quorvel", L"URL Protocol"), L"");
  EXPECT_EQ(user_value(kRunKey, L"quorvel"), L"\"" + exe + L"\" --autostart");
  EXPECT_EQ(user_value(kUninstallKey, L"QuietUninstallString"), L"\"" + (folder / "uninstall.exe").wstring() + L"\" /S");

  // The user turned start-up off; an update installs over the top and keeps that.
  ASSERT_EQ(::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"quorvel"), ERROR_SUCCESS);
  ASSERT_EQ(run(L"\"" + setup.wstring() + L"\" /S"), std::optional<DWORD>(0));
  EXPECT_EQ(user_value(kRunKey, L"quorvel"), std::nullopt);
  ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, L"quorvel", REG_SZ, L"x", 4), ERROR_SUCCESS);

  // What the program made while it ran goes with it.
  fs::create_directories(known(L"APPDATA") / "quorvel");
  std::ofstream(known(L"APPDATA") / "quorvel" / "settings.json") << "{}";
  fs::create_directories(known(L"LOCALAPPDATA") / "quorvel");
  std::ofstream(known(L"LOCALAPPDATA") / "quorvel" / "session.bin") << "sealed";

  // The uninstaller runs from a copy of itself and returns at once: wait for its work.
  ASSERT_EQ(run(L"\"" + (folder / "uninstall.exe").wstring() + L"\" /S"), std::optional<DWORD>(0));
  const auto leftovers = [&] {
    return fs::exists(folder) || key_exists(kUninstallKey) || fs::exists(known(L"APPDATA") / "quorvel") ||
           fs::exists(known(L"LOCALAPPDATA") / "quorvel");
  };
  for (int i = 0; i < 300 && leftovers(); ++i) ::Sleep(100);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(key_exists(kUninstallKey));
  EXPECT_FALSE(key_exists(kSchemeKey));
  EXPECT_EQ(user_value(kRunKey, L"quorvel"), std::nullopt);
  EXPECT_FALSE(fs::exists(known(L"APPDATA") / "quorvel"));
  EXPECT_FALSE(fs::exists(known(L"LOCALAPPDATA") / "quorvel"));
}

}  // namespace
}  // namespace quorvel::platform::windows

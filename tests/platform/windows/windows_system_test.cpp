// The Windows desktop's System: the DPAPI vault, the Run value with --autostart, the
// link-scheme handler, the known folders.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/windows/run_key.h"
#include "platform/windows/win_files.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_system.h"

namespace quorvel::platform::windows {
namespace {

constexpr std::string_view kEntropy = "quorvel-session-vault-v1!!";

// A null name reads the key's default value. RegGetValueW takes its size in bytes, hence sizeof
// and not the character count; a missing value, one of another type or one longer than the buffer
// comes back as nullopt.
std::optional<std::wstring> registry_string(const std::wstring& key, const wchar_t* name) {
  wchar_t data[1024]{};
  DWORD size = sizeof data;
  if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(data);
}

TEST(WindowsVault, DpapiOpensOnlyWithTheSameEntropyAndUndamagedBytes) {
  WindowsSystem system;
  const std::string token = "{\"access_token\":\"secret-\xC3\xA9\"}";
  auto blob = system.vault_protect(token, kEntropy);
  ASSERT_TRUE(blob.ok()) << blob.error();
  EXPECT_EQ(blob->find("secret"), std::string::npos);
  EXPECT_EQ(system.vault_unprotect(*blob, kEntropy), token);
  // This text is as long as kEntropy, 26 bytes, so the refusal comes from its content and not from
  // its length.
  EXPECT_EQ(system.vault_unprotect(*blob, "another entropy text......"), std::nullopt);
  EXPECT_EQ(system.vault_unprotect("not a blob", kEntropy), std::nullopt);
  // A changed byte of the sealed data (Wine, unlike Windows, lets header bytes pass).
  std::string damaged = *blob;
  // XOR with a non-zero value changes the byte whatever it was, so the blob is sure to differ.
  damaged[damaged.size() - 30] ^= 0x5A;
  EXPECT_EQ(system.vault_unprotect(damaged, kEntropy), std::nullopt);
}

TEST(WindowsStartup, RunValueStartsTheProgramWithAutostartAndHonoursTheUsersSwitch) {
  WindowsSystem system;
  ASSERT_TRUE(system.autostart_disable().ok());
  // value_or gets the opposite of the expected answer, here and below, so that a failed query does
  // not pass for a correct one.
  ASSERT_EQ(system.autostart_is_enabled().value_or(true), false);

  ASSERT_TRUE(system.autostart_enable().ok());
  auto executable = system.program_executable();
  ASSERT_TRUE(executable.ok());
  EXPECT_EQ(registry_string(kRunKey, kRunValueName), L"\"" + executable->wstring() + L"\" --autostart");
  EXPECT_EQ(system.autostart_is_enabled().value_or(false), true);

  // Switched off in the system's start-up list: the value stays but does not run.
  HKEY approved = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kStartupApprovedKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &approved,
                              nullptr),
            ERROR_SUCCESS);
  const BYTE disabled[12] = {0x03};
  ::RegSetValueExW(approved, kRunValueName, 0, REG_BINARY, disabled, sizeof disabled);
  ::RegCloseKey(approved);
  // The Run value is still there at this point, so autostart_is_enabled has to take both the Run
  // key and the user's switch into account.
  EXPECT_EQ(system.autostart_is_enabled().value_or(true), false);
  // Asking for it again switches it on.
  ASSERT_TRUE(system.autostart_enable().ok());
  EXPECT_EQ(system.autostart_is_enabled().value_or(false), true);

  ASSERT_TRUE(system.autostart_disable().ok());
  EXPECT_EQ(registry_string(kRunKey, kRunValueName), std::nullopt);
  EXPECT_EQ(system.autostart_is_enabled().value_or(true), false);
  EXPECT_TRUE(system.autostart_disable().ok());
}

// quorvel-bridge drives this desktop from the program's folder: the Run value and the link
// handler then name quorvel.exe there, or nothing is registered.
TEST(WindowsStartup, AToolBesideTheProgramRegistersTheProgram) {
  WindowsSystem system(ProgramFile::BesideRunningExecutable);
  auto running = windows::own_executable();
  ASSERT_TRUE(running.ok()) << running.error();
  const auto program = running->parent_path() / "quorvel.exe";
  // Which branch runs depends on whether quorvel.exe lies in the test's folder; both hold the rule
  // that the tool does not register itself.
  if (std::filesystem::is_regular_file(program)) {
    ASSERT_TRUE(system.autostart_enable().ok());
    EXPECT_EQ(registry_string(kRunKey, kRunValueName), L"\"" + program.wstring() + L"\" --autostart");
    ASSERT_TRUE(system.autostart_disable().ok());
  } else {
    const Status enabled = system.autostart_enable();
    ASSERT_FALSE(enabled.ok());
    EXPECT_EQ(enabled.error(), "the quorvel program is not beside " + running->filename().string() + ": " +
                                   program.string() + " is missing");
    // A refusal must leave nothing behind: no Run value may name a missing program.
    EXPECT_EQ(registry_string(kRunKey, kRunValueName), std::nullopt);
  }
}

TEST(WindowsLinks, SchemeHandlerPassesTheLinkAsOneQuotedArgument) {
  WindowsSystem system;
  ASSERT_TRUE(system.register_url_scheme("quorvel-test").ok());
  auto executable = system.program_executable();
  ASSERT_TRUE(executable.ok());
  // An empty string is not the same as nullopt here: the value has to exist, because its presence
  // marks the key as a link scheme for Windows.
  EXPECT_EQ(registry_string(L"Software\\Classes\\quorvel-test", L"URL Protocol"), L"");
  // The quotes round %1 keep a link with spaces in one argument.
  EXPECT_EQ(registry_string(L"Software\\Classes\\quorvel-test\\shell\\open\\command", nullptr),
            L"\"" + executable->wstring() + L"\" \"%1\"");
  ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\quorvel-test");
  // Empty, with a capital, with a space, with a backslash: a backslash would otherwise open a
  // further level of registry keys under Classes.
  for (const char* bad : {"", "Quorvel", "a b", "x\\y"}) {
    EXPECT_FALSE(system.register_url_scheme(bad).ok()) << bad;
  }
}

TEST(WindowsFolders, AppDataVariablesComeFirst) {
  WindowsSystem system;
  // Kept as optionals, so a variable that was unset is removed again at the end and not left as an
  // empty text.
  const auto appdata = system.env("APPDATA");
  const auto localappdata = system.env("LOCALAPPDATA");
  ::SetEnvironmentVariableW(L"APPDATA", L"C:\\roaming-\u00e9");
  ::SetEnvironmentVariableW(L"LOCALAPPDATA", L"C:\\local");
  // The folder is compared as wide text and env() as UTF-8, so the same é is one unit here and the
  // bytes C3 A9 in the next check.
  EXPECT_EQ(system.settings_base_folder().wstring(), L"C:\\roaming-\u00e9");
  EXPECT_EQ(system.env("APPDATA"), "C:\\roaming-\xC3\xA9");
  EXPECT_EQ(system.vault_base_folder().wstring(), L"C:\\local");
  ::SetEnvironmentVariableW(L"APPDATA", nullptr);
  EXPECT_FALSE(system.settings_base_folder().empty());
  EXPECT_EQ(system.env("APPDATA"), std::nullopt);
  // Other tests of this process read them.
  ::SetEnvironmentVariableW(L"APPDATA", appdata ? wide(*appdata).c_str() : nullptr);
  ::SetEnvironmentVariableW(L"LOCALAPPDATA", localappdata ? wide(*localappdata).c_str() : nullptr);
}

}  // namespace
}  // namespace quorvel::platform::windows

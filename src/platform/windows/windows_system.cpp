/*
 * Serves the program's requests to the system: environment, folders, files, secrets, signatures,
 * autostart and links. Most methods forward to the free functions of this namespace, while the
 * environment, folder and registry calls are made here. Text is UTF-8 at the interface and
 * converted to UTF-16 for Win32. Autostart and the URL scheme both take their path from
 * program_executable(), so they register the same file.
 */
#include "platform/windows/windows_system.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "platform/windows/code_signature.h"
#include "platform/windows/dpapi_vault.h"
#include "platform/windows/run_key.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win_error.h"
#include "platform/windows/win_files.h"

namespace quorvel::platform::windows {
namespace {

// Creates the folder if it is missing; a failure gives an empty path. The buffer has to be freed
// whether or not the call succeeded.
std::filesystem::path known_folder(const KNOWNFOLDERID& id) {
  wchar_t* path = nullptr;
  std::filesystem::path folder;
  if (::SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path) == S_OK) folder = path;
  ::CoTaskMemFree(path);
  return folder;
}

// Opens the key or creates it with its missing parents. A null `name` writes the key's default
// value.
Status set_string_value(HKEY root, const std::wstring& subkey, const wchar_t* name, const std::wstring& value) {
  HKEY key = nullptr;
  LSTATUS status = ::RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return fail(error_text(static_cast<DWORD>(status)));
  // The size is in bytes and includes the terminator: "ab" takes (2 + 1) * 2 = 6.
  status = ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(key);
  if (status != ERROR_SUCCESS) return fail(error_text(static_cast<DWORD>(status)));
  return Status::success();
}

}  // namespace

// The first call returns the size with the terminator, the second the length without it: "abc"
// gives 4, then 3, and the resize drops the extra character. A variable set to nothing has size 1
// and so yields an empty string, not nullopt.
std::optional<std::string> WindowsSystem::env(const std::string& name) {
  const std::wstring wide_name = wide(name);
  const DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
  value.resize(length);
  return narrow(value);
}

std::filesystem::path WindowsSystem::temp_folder() {
  wchar_t buffer[MAX_PATH + 1]{};
  // The buffer holds the longest path this call can return. On failure the length is 0 and the
  // path comes out empty.
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
  return std::filesystem::path(std::wstring(buffer, length));
}

std::filesystem::path WindowsSystem::settings_base_folder() {
  // The environment variable wins over the system's own answer; unset and empty both fall through
  // to it.
  if (auto value = env("APPDATA"); value && !value->empty()) return std::filesystem::path(wide(*value));
  return known_folder(FOLDERID_RoamingAppData);
}

std::filesystem::path WindowsSystem::vault_base_folder() {
  if (auto value = env("LOCALAPPDATA"); value && !value->empty()) return std::filesystem::path(wide(*value));
  return known_folder(FOLDERID_LocalAppData);
}

Result<std::filesystem::path> WindowsSystem::program_executable() {
  return program_file(program_, windows::own_executable(), "quorvel.exe");
}

// A missing file and a failed read both come back as nullopt; read_own_file() keeps the two apart.
std::optional<std::string> WindowsSystem::read_file(const std::filesystem::path& path) {
  auto read = read_whole_file(path);
  if (!read) return std::nullopt;
  return std::move(read.value());
}

Result<std::optional<std::string>> WindowsSystem::read_own_file(const std::filesystem::path& path) {
  return windows::read_own_file(path);
}

Status WindowsSystem::atomic_replace(const std::filesystem::path& path, std::string_view bytes) {
  return windows::atomic_replace(path, bytes);
}

Status WindowsSystem::move_aside(const std::filesystem::path& path, const std::filesystem::path& copy) {
  return windows::move_aside(path, copy);
}

Status WindowsSystem::delete_file(const std::filesystem::path& path) { return windows::delete_file(path); }

Result<std::string> WindowsSystem::vault_protect(std::string_view plaintext, std::string_view entropy) {
  return dpapi_protect(plaintext, entropy);
}

std::optional<std::string> WindowsSystem::vault_unprotect(std::string_view blob, std::string_view entropy) {
  return dpapi_unprotect(blob, entropy);
}

SignatureCheck WindowsSystem::verify_signature(const std::filesystem::path& file) {
  return verify_code_signature(file);
}

Status WindowsSystem::autostart_enable() {
  auto executable = program_executable();
  if (!executable) return fail(executable.error());
  return run_value_enable(kRunValueName, *executable);
}

Status WindowsSystem::autostart_disable() { return run_value_disable(kRunValueName); }

Result<bool> WindowsSystem::autostart_is_enabled() { return run_value_is_enabled(kRunValueName); }

// For "demo" this writes Software\Classes\demo with the default value "URL:demo", the "URL
// Protocol" marker and the open command. Capitals are refused, not lowered. The first failed write
// ends the work, and values already written stay.
Status WindowsSystem::register_url_scheme(std::string_view scheme) {
  // The scheme names a registry key: a URL scheme's own letters only.
  if (scheme.empty() || scheme.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789+-.") != std::string_view::npos) {
    return fail("not a URL scheme: " + std::string(scheme));
  }
  auto executable = program_executable();
  if (!executable) return fail(executable.error());
  // Under HKEY_CURRENT_USER the registration needs no administrator rights and applies to this
  // user alone.
  const std::wstring key = L"Software\\Classes\\" + wide(scheme);
  if (Status set = set_string_value(HKEY_CURRENT_USER, key, nullptr, L"URL:" + wide(scheme)); !set) return set;
  // Windows recognises a scheme's key by this value being present.
  if (Status set = set_string_value(HKEY_CURRENT_USER, key, L"URL Protocol", L""); !set) return set;
  // The link arrives as one quoted argument, never through a shell.
  return set_string_value(HKEY_CURRENT_USER, key + L"\\shell\\open\\command", nullptr,
                          L"\"" + executable->wstring() + L"\" \"%1\"");
}

Status WindowsSystem::open_url(const std::string& url) {
  const std::wstring target = wide(url);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // `info` only points at the text, so `target` has to live until the call returns. With no verb
  // set, the default action for the address is used.
  info.lpFile = target.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!::ShellExecuteExW(&info)) return fail(last_error_text());
  return Status::success();
}

}  // namespace quorvel::platform::windows

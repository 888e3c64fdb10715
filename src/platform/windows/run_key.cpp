#include "platform/windows/run_key.h"

#include <windows.h>

#include <vector>

#include "platform/windows/win_error.h"

namespace quorvel::platform::windows {
namespace {

class Key {
 public:
  ~Key() {
    if (key_ != nullptr) ::RegCloseKey(key_);
  }
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

std::wstring run_command(const std::filesystem::path& executable) {
  return L"\"" + executable.wstring() + L"\" --autostart";
}

Status run_value_enable(const std::wstring& name, const std::filesystem::path& executable) {
  Key key;
  LSTATUS status = ::RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.out(),
                                     nullptr);
  if (status != ERROR_SUCCESS) return fail(error_text(static_cast<DWORD>(status)));
  const std::wstring command = run_command(executable);
  status = ::RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                            static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  if (status != ERROR_SUCCESS) return fail(error_text(static_cast<DWORD>(status)));
  // A registration the user once switched off in the system's start-up list is switched
  // on again by asking for it here.
  Key approved;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kStartupApprovedKey, 0, KEY_SET_VALUE, approved.out()) == ERROR_SUCCESS) {
    ::RegDeleteValueW(approved.get(), name.c_str());
  }
  return Status::success();
}

Status run_value_disable(const std::wstring& name) {
  Key key;
  LSTATUS status = ::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, key.out());
  if (status == ERROR_FILE_NOT_FOUND) return Status::success();
  if (status != ERROR_SUCCESS) return fail(error_text(static_cast<DWORD>(status)));
  status = ::RegDeleteValueW(key.get(), name.c_str());
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return fail(error_text(static_cast<DWORD>(status)));
  return Status::success();
}

Result<bool> run_value_is_enabled(const std::wstring& name) {
  Key key;
  LSTATUS status = ::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, key.out());
  if (status == ERROR_FILE_NOT_FOUND) return false;
  if (status != ERROR_SUCCESS) return fail(error_text(static_cast<DWORD>(status)));
  status = ::RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr);
  if (status == ERROR_FILE_NOT_FOUND) return false;
  if (status != ERROR_SUCCESS) return fail(error_text(static_cast<DWORD>(status)));
  // The system's start-up list keeps the user's switch: an odd first byte is "disabled".
  Key approved;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kStartupApprovedKey, 0, KEY_QUERY_VALUE, approved.out()) != ERROR_SUCCESS) {
    return true;
  }
  BYTE data[12]{};
  DWORD size = sizeof data;
  if (::RegQueryValueExW(approved.get(), name.c_str(), nullptr, nullptr, data, &size) != ERROR_SUCCESS || size == 0) {
    return true;
  }
  return (data[0] & 1) == 0;
}

}  // namespace quorvel::platform::windows

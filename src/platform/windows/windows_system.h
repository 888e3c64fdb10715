#pragma once
// System facilities of the Windows desktop: the user's known folders, Win32 files
// (win_files.h), the DPAPI vault, the Run value for start-up, WinVerifyTrust, the
// per-user link-scheme handler under HKCU\Software\Classes and ShellExecuteExW.

#include <string>

#include "platform/api/program_file.h"
#include "platform/api/system.h"

namespace quorvel::platform::windows {

// The name of the Run value and of nothing else.
inline constexpr wchar_t kRunValueName[] = L"quorvel";

class WindowsSystem final : public System {
 public:
  explicit WindowsSystem(ProgramFile program = ProgramFile::RunningExecutable) : program_(program) {}

  std::optional<std::string> env(const std::string& name) override;
  std::filesystem::path temp_folder() override;
  // APPDATA when set, else the roaming application data folder.
  std::filesystem::path settings_base_folder() override;
  // LOCALAPPDATA when set, else the local application data folder.
  std::filesystem::path vault_base_folder() override;
  // This executable, or quorvel.exe beside it.
  Result<std::filesystem::path> program_executable() override;

  std::optional<std::string> read_file(const std::filesystem::path& path) override;
  Result<std::optional<std::string>> read_own_file(const std::filesystem::path& path) override;
  Status atomic_replace(const std::filesystem::path& path, std::string_view bytes) override;
  Status move_aside(const std::filesystem::path& path, const std::filesystem::path& copy) override;
  Status delete_file(const std::filesystem::path& path) override;

  Result<std::string> vault_protect(std::string_view plaintext, std::string_view entropy) override;
  std::optional<std::string> vault_unprotect(std::string_view blob, std::string_view entropy) override;

  SignatureCheck verify_signature(const std::filesystem::path& file) override;

  Status autostart_enable() override;
  Status autostart_disable() override;
  Result<bool> autostart_is_enabled() override;

  Status register_url_scheme(std::string_view scheme) override;
  // ShellExecuteExW with the default verb; the caller has checked the URL is https.
  Status open_url(const std::string& url) override;

 private:
  ProgramFile program_;
};

}  // namespace quorvel::platform::windows

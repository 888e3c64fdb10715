#pragma once
// The start-up registration: a value under the user's
// SOFTWARE\Microsoft\Windows\CurrentVersion\Run starting the program with --autostart.
// Asked whether it is enabled, the user's choice in StartupApproved\Run counts too.

#include <filesystem>
#include <string>

#include "common/result.h"

namespace quorvel::platform::windows {

inline constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kStartupApprovedKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// The value's data: the quoted executable path and --autostart.
std::wstring run_command(const std::filesystem::path& executable);

Status run_value_enable(const std::wstring& name, const std::filesystem::path& executable);
// Succeeds when the value is gone afterwards, including when it never existed.
Status run_value_disable(const std::wstring& name);
Result<bool> run_value_is_enabled(const std::wstring& name);

}  // namespace quorvel::platform::windows

#pragma once
// What the fake desktop takes from the machine it runs on: real files (settings.json and
// session.bin really land on disk) and a vault sealed for a user identity of its own.
// host_files_posix.cpp serves the POSIX build, host_files_windows.cpp the Windows one.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quorvel::platform::fake::host_files {

Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& path);
Result<std::optional<std::string>> read_own_file(const std::filesystem::path& path);
Status atomic_replace(const std::filesystem::path& path, std::string_view bytes);
Status move_aside(const std::filesystem::path& path, const std::filesystem::path& copy);
Status delete_file(const std::filesystem::path& path);
Result<std::filesystem::path> own_executable();

// Sealed so that only the same identity and entropy open it.
Result<std::string> seal(const std::string& identity, std::string_view plaintext, std::string_view entropy);
std::optional<std::string> open(const std::string& identity, std::string_view blob, std::string_view entropy);

}  // namespace quorvel::platform::fake::host_files

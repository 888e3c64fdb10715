#pragma once
// A second launch's arguments as they travel to the running instance in WM_COPYDATA: each
// argument's UTF-8 bytes followed by a NUL, under a tag of their own. The receiver reads
// another process's bytes, so decoding checks the tag, the terminators and the sizes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::platform::windows {

// COPYDATASTRUCT::dwData of a launch's arguments ("qvla").
inline constexpr std::uintptr_t kLaunchArgumentsTag = 0x71766c61;
inline constexpr std::size_t kMaxLaunchArguments = 64;
inline constexpr std::size_t kMaxLaunchArgumentsBytes = 64 * 1024;

// Nullopt when the arguments exceed the caps or one holds a NUL.
std::optional<std::string> encode_launch_arguments(const std::vector<std::string>& arguments);
// Nullopt for anything encode_launch_arguments would not have written.
std::optional<std::vector<std::string>> decode_launch_arguments(std::uintptr_t tag, std::string_view bytes);

}  // namespace quorvel::platform::windows

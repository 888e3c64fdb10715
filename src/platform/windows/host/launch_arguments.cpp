/*
 * Packs a list of arguments into one NUL-terminated run of bytes and unpacks it again under the
 * same caps.
 */
#include "platform/windows/host/launch_arguments.h"

namespace quorvel::platform::windows {

std::optional<std::string> encode_launch_arguments(const std::vector<std::string>& arguments) {
  if (arguments.size() > kMaxLaunchArguments) return std::nullopt;
  std::string bytes;
  for (const std::string& argument : arguments) {
    if (argument.find('\0') != std::string::npos) return std::nullopt;
    // {"a", "bc"} becomes 5 bytes: a, NUL, b, c, NUL. An empty argument is a lone NUL.
    bytes += argument;
    bytes += '\0';
    if (bytes.size() > kMaxLaunchArgumentsBytes) return std::nullopt;
  }
  return bytes;
}

std::optional<std::vector<std::string>> decode_launch_arguments(std::uintptr_t tag, std::string_view bytes) {
  if (tag != kLaunchArgumentsTag || bytes.size() > kMaxLaunchArgumentsBytes) return std::nullopt;
  // With a NUL at the end, every find below succeeds. Empty input is valid and gives an empty
  // list.
  if (!bytes.empty() && bytes.back() != '\0') return std::nullopt;
  std::vector<std::string> arguments;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\0');
    if (arguments.size() == kMaxLaunchArguments) return std::nullopt;
    arguments.emplace_back(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);
  }
  return arguments;
}

}  // namespace quorvel::platform::windows

#pragma once
// How one command argument is decoded: its exact key and the JSON type it must have.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/json.h"

namespace quorvel::bridge {

enum class ArgType { String, Boolean, Object, StringArray, Any, Custom };

struct ArgSpec {
  std::string name;
  ArgType type = ArgType::Any;
  // For Custom: names what is wrong with the value ("must be ..."), or nullopt when it decodes.
  std::function<std::optional<std::string>(const Json&)> check;
  std::string custom_expectation;  // used in messages, e.g. "an object with text and trigger"
};

inline ArgSpec string_arg(std::string name) { return {std::move(name), ArgType::String, {}, {}}; }
inline ArgSpec bool_arg(std::string name) { return {std::move(name), ArgType::Boolean, {}, {}}; }
inline ArgSpec object_arg(std::string name) { return {std::move(name), ArgType::Object, {}, {}}; }
inline ArgSpec string_array_arg(std::string name) {
  return {std::move(name), ArgType::StringArray, {}, {}};
}
inline ArgSpec any_arg(std::string name) { return {std::move(name), ArgType::Any, {}, {}}; }
inline ArgSpec custom_arg(std::string name,
                          std::function<std::optional<std::string>(const Json&)> check) {
  return {std::move(name), ArgType::Custom, std::move(check), {}};
}

// Nullopt when `args` carries every argument with its type; else the refusal text, which
// names the argument and the command.
std::optional<std::string> check_args(const std::string& command, const std::vector<ArgSpec>& rules,
                                      const Json& args);

}  // namespace quorvel::bridge

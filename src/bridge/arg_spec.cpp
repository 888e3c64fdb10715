/*
 * Validates the arguments of one command: each spec needs its key to be present, then the right
 * JSON type, then for custom ones a passing check. The result is nullopt or the message for the
 * first spec that fails.
 */
#include "bridge/arg_spec.h"

namespace quorvel::bridge {
namespace {

const char* expectation(ArgType type) {
  switch (type) {
    case ArgType::String: return "a string";
    case ArgType::Boolean: return "a boolean";
    case ArgType::Object: return "an object";
    case ArgType::StringArray: return "an array of strings";
    case ArgType::Any:
    case ArgType::Custom: return "a value";
  }
  return "a value";
}

bool has_type(ArgType type, const Json& value) {
  switch (type) {
    case ArgType::String: return value.is_string();
    case ArgType::Boolean: return value.is_boolean();
    case ArgType::Object: return value.is_object();
    case ArgType::StringArray:
      // An empty array passes; one item that is not a string refuses the whole array.
      if (!value.is_array()) return false;
      for (const auto& item : value) {
        if (!item.is_string()) return false;
      }
      return true;
    case ArgType::Any:
    case ArgType::Custom: return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> check_args(const std::string& command, const std::vector<ArgSpec>& specs,
                                      const Json& args) {
  // The object test is skipped when there are no specs, so such a command may be called with any
  // JSON value.
  if (!specs.empty() && !args.is_object()) {
    return "invalid args for command " + command + ": the arguments must be an object";
  }
  for (const auto& spec : specs) {
    const auto found = args.find(spec.name);
    if (found == args.end()) {
      return "invalid args `" + spec.name + "` for command `" + command + "`: missing required key " +
             spec.name;
    }
    if (!has_type(spec.type, *found)) {
      // For example, the number 5 for `text` of `show_badge` ends in "expected a string, found
      // number".
      return "invalid args `" + spec.name + "` for command `" + command + "`: expected " +
             expectation(spec.type) + ", found " + found->type_name();
    }
    // Without a check function, a custom argument only has to be present.
    if (spec.type == ArgType::Custom && spec.check) {
      if (auto problem = spec.check(*found)) {
        return "invalid args `" + spec.name + "` for command `" + command + "`: " + *problem;
      }
    }
  }
  return std::nullopt;
}

}  // namespace quorvel::bridge

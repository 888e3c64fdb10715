/*
 * Checks a command's JSON arguments against its rules before the handler sees them. Rules are
 * tried in order and the first one broken gives the refusal text; members that no rule names are
 * ignored.
 */
#include "bridge/arg_rules.h"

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
      if (!value.is_array()) return false;
      for (const auto& item : value) {
        if (!item.is_string()) return false;
      }
      return true;
    // A custom value passes here; its own check decides later in check_args.
    case ArgType::Any:
    case ArgType::Custom: return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> check_args(const std::string& command, const std::vector<ArgSpec>& rules,
                                      const Json& args) {
  // A command without rules accepts any arguments, even null. With rules, the lookups below need
  // an object.
  if (!rules.empty() && !args.is_object()) {
    return "invalid args for command " + command + ": the arguments must be an object";
  }
  for (const auto& rule : rules) {
    const auto found = args.find(rule.name);
    // A key holding null counts as present: an Any argument accepts it, while a String one is
    // refused with "expected a string, found null".
    if (found == args.end()) {
      return "invalid args `" + rule.name + "` for command `" + command + "`: missing required key " +
             rule.name;
    }
    if (!has_type(rule.type, *found)) {
      return "invalid args `" + rule.name + "` for command `" + command + "`: expected " +
             expectation(rule.type) + ", found " + found->type_name();
    }
    if (rule.type == ArgType::Custom && rule.check) {
      if (auto problem = rule.check(*found)) {
        return "invalid args `" + rule.name + "` for command `" + command + "`: " + *problem;
      }
    }
  }
  return std::nullopt;
}

}  // namespace quorvel::bridge

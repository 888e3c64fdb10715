#include "shortcut/scope.h"

#include <algorithm>

namespace quorvel::shortcut {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ascii_folded(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace

bool program_listed(const std::vector<std::string>& program_list, const std::string& name) {
  return std::any_of(program_list.begin(), program_list.end(),
                     [&](const std::string& entry) { return equal_ascii_folded(entry, name); });
}

ScopeDecision decide_scope(const std::vector<std::string>& program_list,
                           const ForegroundProgram& foreground) {
  if (program_list.empty()) return ScopeDecision::Register;
  switch (foreground.kind) {
    case ForegroundProgram::Kind::Own:
      return ScopeDecision::Keep;
    case ForegroundProgram::Kind::None:
      return ScopeDecision::Unregister;
    case ForegroundProgram::Kind::Other:
      break;
  }
  if (!foreground.file_name) return ScopeDecision::Unregister;
  return program_listed(program_list, *foreground.file_name) ? ScopeDecision::Register
                                                             : ScopeDecision::Unregister;
}

}  // namespace quorvel::shortcut

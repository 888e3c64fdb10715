/*
 * Decides from the program list and the foreground program alone, with no state of its own,
 * whether the hot key should be held; ShortcutThread::evaluate_scope carries the decision out.
 */
#include "shortcut/scope.h"

#include <algorithm>

#include "common/ascii.h"

namespace quorvel::shortcut {

bool program_listed(const std::vector<std::string>& program_list, const std::string& name) {
  return std::any_of(program_list.begin(), program_list.end(),
                     [&](const std::string& entry) { return ascii::equal_ignoring_case(entry, name); });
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
  // A program whose name cannot be read cannot be matched, so it counts as unlisted. With the list
  // {"Editor.exe"}, "editor.exe" in front gives Register.
  if (!foreground.file_name) return ScopeDecision::Unregister;
  return program_listed(program_list, *foreground.file_name) ? ScopeDecision::Register
                                                             : ScopeDecision::Unregister;
}

}  // namespace quorvel::shortcut

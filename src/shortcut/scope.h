#pragma once
// Where the insert shortcut may be registered: everywhere with an empty program list,
// otherwise only while a listed program is in front. The panel in front changes nothing,
// so clicking into it between inserts keeps the shortcut as it was.

#include <optional>
#include <string>
#include <vector>

namespace quorvel::shortcut {

struct ForegroundProgram {
  enum class Kind {
    None,   // no window is in front
    Own,    // this program's own window (the panel) is in front
    Other,  // another program's window is in front
  };
  Kind kind = Kind::None;
  // The executable's file name (no folder) for Other; nullopt when it cannot be read.
  std::optional<std::string> file_name;
};

enum class ScopeDecision { Register, Unregister, Keep };

// Names are compared whole, with ASCII letters folded to lower case.
ScopeDecision decide_scope(const std::vector<std::string>& program_list,
                           const ForegroundProgram& foreground);

// True when `name` equals an entry of the list, ASCII case folded.
bool program_listed(const std::vector<std::string>& program_list, const std::string& name);

}  // namespace quorvel::shortcut

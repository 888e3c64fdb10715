/*
 * Turns the desktop's foreground window into the kind and file name that decide_scope works on.
 */
#include "shortcut/foreground.h"

#include "insert/target_probe.h"

namespace quorvel::shortcut {

ForegroundProgram read_foreground_program(platform::Desktop& desktop) {
  const auto top = insert::foreground_top_level(desktop);
  if (!top) return ForegroundProgram{ForegroundProgram::Kind::None, std::nullopt};
  // Process 0 is never matched as this program's own, so such a window goes on to Other.
  if (top->process != 0 && top->process == desktop.current_process_id()) {
    return ForegroundProgram{ForegroundProgram::Kind::Own, std::nullopt};
  }
  return ForegroundProgram{ForegroundProgram::Kind::Other,
                           insert::process_file_name(desktop, top->process)};
}

}  // namespace quorvel::shortcut

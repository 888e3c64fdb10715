#pragma once
// What the scope evaluation needs to know about the program in front, read from the desktop.

#include "platform/api/desktop.h"
#include "shortcut/scope.h"

namespace quorvel::shortcut {

// The foreground window's top-level ancestor decides: none, this program's own (the panel),
// or another program with its executable's file name when that can be read.
ForegroundProgram read_foreground_program(platform::Desktop& desktop);

}  // namespace quorvel::shortcut

#pragma once
// Target inspection on the insertion worker: which field of which program has the focus,
// what it is, and how it can be read back.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "insert/target.h"
#include "platform/api/automation.h"
#include "platform/api/desktop.h"
#include "verify/field_reading.h"

namespace quorvel::insert {

// One inspection with the live automation element. Alive for one worker job at most.
struct Inspection {
  TargetInfo target;
  platform::ProcessId process_id = 0;                    // of the top-level window; 0 without one
  std::unique_ptr<platform::AutomationElement> element;  // field or opaque surface only
  platform::WindowHandle field_window = 0;               // the element's native window
  verify::ReadMethod read_method = verify::ReadMethod::None;
};

// The executable's file name of a process, or nullopt. Safe on any thread.
std::optional<std::string> process_file_name(platform::Desktop& desktop,
                                             platform::ProcessId process);

struct TopLevelWindow {
  platform::WindowHandle root = 0;
  platform::ProcessId process = 0;
};

// The foreground window's root ancestor (the window itself when that yields none) and its
// process; nullopt when nothing is in front.
std::optional<TopLevelWindow> foreground_top_level(platform::Desktop& desktop);

// Inspects the current foreground program. The first rule that applies decides.
Inspection inspect(platform::Desktop& desktop, platform::AutomationClient& automation);

}  // namespace quorvel::insert

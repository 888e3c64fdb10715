#pragma once
// A scene: the fake desktop at the start and a timeline of what other programs and the user
// do while the program runs. Loaded from JSON by scene_loader.h; README.md has the format.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_model.h"

namespace quorvel::platform::fake {

// A clipboard entry as a scene names it: a format id, or a registered format's name.
struct SceneClipboardEntry {
  ClipboardFormat format = 0;
  std::string registered_name;  // used when format is 0
  std::string bytes;
};

struct TimelineEvent {
  enum class Kind {
    KeyDown,           // key
    KeyUp,             // key
    SetClipboard,      // formats: another program empties the clipboard and sets them
    ClearClipboard,    // another program empties the clipboard
    HoldClipboard,     // another program opens the clipboard; until: when it closes it
    ReleaseClipboard,  // that program closes it
    CloseWindow,       // window (and its children); foreground_after takes the front
    Foreground,        // window comes to the front
    FocusField,        // window's focused element becomes `field`
    RecreateField,     // window's field gets a new runtime id, same content
    SetFieldText,      // window's field text (and selection) change: the user typed
    Hang,              // window's messages start (hung) or stop (!hung) timing out
  };

  std::uint64_t at_ms = 0;
  Kind kind = Kind::KeyUp;
  std::uint16_t key = 0;
  WindowHandle window = 0;
  WindowHandle foreground_after = 0;
  std::vector<SceneClipboardEntry> formats;
  std::optional<std::uint64_t> until_ms;
  std::optional<FakeField> field;
  std::u16string text;
  std::optional<TextSelection> selection;
  bool hung = true;
};

struct Scene {
  ProcessId self_process = 100;  // this program; added as "quorvel.exe" when not listed
  std::vector<FakeProcess> processes;
  std::vector<FakeWindow> windows;
  WindowHandle foreground = 0;
  std::vector<std::uint16_t> keys_down;
  std::vector<SceneClipboardEntry> clipboard;
  std::uint32_t clipboard_sequence = 1;
  std::uint32_t send_input_inserts = 4;  // how many of Ctrl+V's four events SendInput inserts
  bool set_foreground_granted = true;
  std::uint32_t set_foreground_delay_ms = 0;
  bool automation_available = true;
  std::vector<TimelineEvent> timeline;
};

}  // namespace quorvel::platform::fake

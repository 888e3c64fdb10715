#pragma once
// What the fake desktop is made of: processes, windows, the focused field of each
// top-level window with its paste behaviour, and the records of what the program did.
// A scene file describes these (scene_loader.h); tests may also build them in code.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/api/automation.h"
#include "platform/api/clipboard.h"
#include "platform/api/desktop.h"

namespace quorvel::platform::fake {

// How a field takes a paste. The steps apply in this order: replace_with, line_breaks,
// append, max_length; the result replaces the selection; then reformat; recreate last.
struct PasteBehaviour {
  enum class LineBreaks { Keep, Lf, CrLf };

  bool ignore = false;                        // the paste does nothing
  std::optional<std::u16string> replace_with;  // other text goes in instead
  LineBreaks line_breaks = LineBreaks::Keep;  // Lf: CR LF and lone CR become LF; CrLf: lone LF and CR become CR LF
  std::u16string append;                      // added after the pasted text ("\n", " ")
  std::optional<std::size_t> max_length;      // the whole field keeps at most this many units
  // After the paste, the first occurrence of `first` outside the pasted text becomes
  // `second` (a program reformatting a date elsewhere in the field).
  std::optional<std::pair<std::u16string, std::u16string>> reformat;
  std::uint32_t delay_ms = 0;  // the paste lands this long after Ctrl+V
  bool recreate = false;       // the field is recreated by the paste: new runtime id
};

// Element calls that can be made to fail, by their scene names.
enum class ElementCall {
  ProcessId,
  ControlType,
  IsEnabled,
  IsPassword,
  IsKeyboardFocusable,
  Name,
  AutomationId,
  NativeWindow,
  BoundingRectangle,
  RuntimeId,
  ReadOnly,
  Value,
  DocumentRange,
  Selection,
};

// The focused UI Automation element of a top-level window.
struct FakeField {
  std::int32_t control_type = kControlEdit;
  bool enabled = true;
  bool password = false;
  bool keyboard_focusable = true;
  std::string name;
  std::string automation_id;
  WindowHandle native_window = 0;  // 0: no window of its own
  std::optional<bool> multi_line;   // unset: the element does not say (as UI Automation's)
  Rect rect;
  std::vector<std::int32_t> runtime_id;   // empty: GetRuntimeId yields an empty array
  std::optional<ProcessId> process;       // unset: the window's process
  bool value_pattern = true;
  bool read_only = false;
  bool text_pattern = true;
  std::u16string text;
  TextSelection selection;  // positions in `text`
  PasteBehaviour paste;
  std::set<ElementCall> failing;
};

struct FakeCaret {
  WindowHandle window = 0;  // the window owning the caret
  Rect rect;                // in that window's client coordinates
};

struct FakeWindow {
  WindowHandle handle = 0;
  WindowHandle parent = 0;  // 0: a top-level window
  ProcessId process = 0;    // child windows: unset (0) takes the parent's
  ThreadId thread = 0;      // 0: one GUI thread per process, derived from the process id
  std::string class_name;
  std::string title;
  std::uint64_t style = 0;
  Rect rect;  // screen pixels; the client area is taken to be the same rectangle
  bool hung = false;  // window messages to it (and its children) time out
  std::optional<FakeCaret> caret;  // top-level windows: its GUI thread's caret
  std::optional<FakeField> field;  // top-level windows: the focused element
};

struct FakeProcess {
  ProcessId id = 0;
  std::string image_path;  // QueryFullProcessImageNameW's answer
  bool can_open = true;    // false: neither image path nor integrity can be read
  std::optional<std::uint32_t> integrity = kIntegrityMedium;  // unset: the label cannot be read
};

// --- records: what happened, in order, with the scene time (ms since the start) ---

struct PasteRecord {
  enum class Outcome {
    Applied,        // the field took it (see applied_at_ms)
    Pending,        // accepted, lands after the field's delay
    Ignored,        // the field's behaviour ignores pastes
    NoField,        // nothing focused that takes text (no window, the panel, a window without field)
    KeysHeld,       // Shift, Alt or Windows was down: the keys made another combination
    ClipboardBusy,  // another program held the clipboard open
    NoText,         // the clipboard had no CF_UNICODETEXT
    FieldGone,      // a delayed paste found its field closed or recreated
  };
  std::uint64_t at_ms = 0;
  WindowHandle window = 0;     // the foreground window that got Ctrl+V
  std::u16string text;         // the clipboard's Unicode text up to its NUL
  Outcome outcome = Outcome::NoField;
  std::optional<std::uint64_t> applied_at_ms;
};

struct ClipboardRecord {
  enum class Actor { Program, OtherProgram };
  enum class Action { Open, OpenRefused, Close, Empty, Set };
  std::uint64_t at_ms = 0;
  Actor actor = Actor::Program;
  Action action = Action::Open;
  ClipboardFormat format = 0;  // Set only
  std::string bytes;           // Set only
  std::uint32_t sequence = 0;  // the sequence number after the action
  WindowHandle owner = 0;      // Open and OpenRefused: the owner window passed
};

struct KeyEventRecord {
  std::uint64_t at_ms = 0;
  std::uint16_t virtual_key = 0;
  bool key_up = false;
  bool inserted = false;  // SendInput inserted it
};

struct ForegroundRecord {
  std::uint64_t at_ms = 0;
  WindowHandle window = 0;
  bool granted = false;
};

const char* outcome_name(PasteRecord::Outcome outcome);

}  // namespace quorvel::platform::fake

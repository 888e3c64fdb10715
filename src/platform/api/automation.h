#pragma once
// UI Automation as the insertion worker uses it: one client per worker thread, the focused
// element and its current properties and patterns. Element calls are live ("Current"): an
// element whose UI is gone (closed window, recreated field) fails them, which shows as the
// nothing value of each line.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/api/desktop_types.h"
#include "platform/api/text_selection.h"

namespace quorvel::platform {

// UIA control-type identifiers (UIA_*ControlTypeId).
inline constexpr std::int32_t kControlButton = 50000;
inline constexpr std::int32_t kControlEdit = 50004;
inline constexpr std::int32_t kControlCustom = 50025;
inline constexpr std::int32_t kControlGroup = 50026;
inline constexpr std::int32_t kControlDocument = 50030;
inline constexpr std::int32_t kControlWindow = 50032;
inline constexpr std::int32_t kControlPane = 50033;

// UIA pattern identifiers.
inline constexpr std::int32_t kValuePatternId = 10002;
inline constexpr std::int32_t kTextPatternId = 10014;

// One read through IUIAutomationTextPattern.
struct TextPatternReading {
  // get_DocumentRange + GetText(-1); a null text counts as empty.
  std::u16string text;
  // GetSelection's first range: start = length of the document range cloned and ended at the
  // selection's start (MoveEndpointByRange), end = start + length of the selection's text.
  // Nullopt when there is no selection or any call on the way fails.
  std::optional<TextSelection> selection;
};

class AutomationElement {
 public:
  virtual ~AutomationElement() = default;  // releases the COM element

  // get_CurrentProcessId.
  virtual std::optional<ProcessId> process_id() = 0;
  // get_CurrentControlType (kControl* numbers).
  virtual std::optional<std::int32_t> control_type() = 0;
  // get_CurrentIsEnabled.
  virtual std::optional<bool> is_enabled() = 0;
  // get_CurrentIsPassword.
  virtual std::optional<bool> is_password() = 0;
  // get_CurrentIsKeyboardFocusable.
  virtual std::optional<bool> is_keyboard_focusable() = 0;
  // get_CurrentName as UTF-8; may be empty.
  virtual std::optional<std::string> name() = 0;
  // get_CurrentAutomationId as UTF-8; may be empty.
  virtual std::optional<std::string> automation_id() = 0;
  // get_CurrentNativeWindowHandle; 0 when the element has no window of its own.
  virtual std::optional<WindowHandle> native_window() = 0;
  // Whether the element itself says it takes one line or several (toolkits that state it, as
  // AT-SPI's single-line and multi-line states do); nullopt when it does not say, as UI
  // Automation elements don't: the edit style of their native window tells instead.
  virtual std::optional<bool> is_multi_line() = 0;
  // get_CurrentBoundingRectangle in screen pixels.
  virtual std::optional<Rect> bounding_rectangle() = 0;
  // GetRuntimeId: the SAFEARRAY's 32-bit integers from lower to upper bound (elements that
  // cannot be fetched are skipped); nullopt when the call fails or yields no array.
  virtual std::optional<std::vector<std::int32_t>> runtime_id() = 0;

  // GetCurrentPatternAs(UIA_ValuePatternId) yields a pattern.
  virtual bool has_value_pattern() = 0;
  // GetCurrentPatternAs(UIA_TextPatternId) yields a pattern.
  virtual bool has_text_pattern() = 0;
  // The value pattern's get_CurrentIsReadOnly; nullopt without the pattern or on failure.
  virtual std::optional<bool> value_is_read_only() = 0;
  // The value pattern's get_CurrentValue (null counts as empty); nullopt without the pattern
  // or on failure.
  virtual std::optional<std::u16string> value() = 0;
  // The text pattern asked for afresh, its document text and selection; nullopt without the
  // pattern, without a document range, or when reading the document text fails.
  virtual std::optional<TextPatternReading> read_text_pattern() = 0;
};

// One IUIAutomation client, used only on the thread that created it.
class AutomationClient {
 public:
  virtual ~AutomationClient() = default;  // releases the client
  // GetFocusedElement; nullptr when the call fails or nothing has the keyboard focus.
  virtual std::unique_ptr<AutomationElement> focused_element() = 0;
};

class Automation {
 public:
  virtual ~Automation() = default;
  // Enters the multithreaded COM apartment on the calling thread and creates a CUIAutomation
  // client (CoCreateInstance, in-process). Fails with the system's text.
  virtual Result<std::unique_ptr<AutomationClient>> create_client() = 0;
};

}  // namespace quorvel::platform

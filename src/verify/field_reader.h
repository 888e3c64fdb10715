#pragma once
// Reading a text field of another program before and after a paste. Three ways, with
// fallbacks: the automation text pattern, the classic edit control's window messages, and
// the automation value. No failure is an error: it falls back, or the field is unreadable.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/api/automation.h"
#include "platform/api/clock.h"
#include "platform/api/desktop.h"
#include "verify/field_reading.h"

namespace quorvel::verify {

// Time-out of each window message to the field; a hung program costs at most this much per
// message, and the read gives up on window messages at the first one that fails.
inline constexpr std::uint32_t kWindowMessageTimeoutMs = 300;
// EM_GETSEL packs each position into 16 bits: for longer texts its selection is meaningless.
inline constexpr std::size_t kEditSelectionLimit = 65535;
inline constexpr std::uint32_t kReadBackPollMs = 25;
inline constexpr std::uint64_t kReadBackWindowMs = 600;

// What a read needs of the worker's latest look at the focused field.
struct FieldSource {
  std::string_view key;                           // the target key it was taken under
  platform::AutomationElement* element = nullptr; // the focused element; null when none
  ReadMethod method = ReadMethod::None;
  platform::WindowHandle field_window = 0;        // the element's native window
};

// Reads the field; unreadable (nullopt) when there is no source, its key is not
// `expected_key`, it has no element, or every way fails.
MaybeReading read_field(platform::Desktop& desktop, const FieldSource* source, std::string_view expected_key);

// The element's value alone, without a selection.
MaybeReading read_value(platform::AutomationElement& element);

// The classic edit control's text and selection by window messages; nullopt at the first
// message that fails or times out.
MaybeReading read_window_text(platform::Desktop& desktop, platform::WindowHandle window);

using FieldReadFn = std::function<MaybeReading()>;

// After Ctrl+V at `paste_at_ms` (on `clock`): reads every 25 ms until 600 ms after the paste.
// At the first reading whose text differs from `before_text`, reads once more 25 ms later to
// let the field settle and answers that text (or the first differing one if the settle read
// fails). Answers `before_text` when nothing differed in time.
std::u16string read_back(platform::Clock& clock, const FieldReadFn& read, const std::u16string& before_text,
                         std::uint64_t paste_at_ms);

}  // namespace quorvel::verify

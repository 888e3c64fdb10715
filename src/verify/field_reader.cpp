#include "verify/field_reader.h"

#include <algorithm>

namespace quorvel::verify {

MaybeReading read_value(platform::AutomationElement& element) {
  std::optional<std::u16string> value = element.value();
  if (!value) return std::nullopt;
  return FieldReading{std::move(*value), std::nullopt};
}

MaybeReading read_window_text(platform::Desktop& desktop, platform::WindowHandle window) {
  const auto length = desktop.send_get_text_length(window, kWindowMessageTimeoutMs);
  if (!length.ok()) return std::nullopt;
  const std::uint32_t n = length.value;
  if (n == UINT32_MAX) return std::nullopt;  // no buffer can be one unit longer
  const auto text = desktop.send_get_text(window, n + 1, kWindowMessageTimeoutMs);
  if (!text.ok()) return std::nullopt;
  const auto selection = desktop.send_get_selection(window, kWindowMessageTimeoutMs);
  if (!selection.ok()) return std::nullopt;

  FieldReading reading;
  reading.text = text.value.substr(0, std::min<std::size_t>(n, text.value.size()));
  if (reading.text.size() < kEditSelectionLimit) {
    const std::uint64_t packed = selection.value;
    reading.selection = platform::TextSelection{static_cast<std::size_t>(packed & 0xFFFF),
                                                static_cast<std::size_t>((packed >> 16) & 0xFFFF)};
  }
  return reading;
}

MaybeReading read_field(platform::Desktop& desktop, const FieldSource* source, std::string_view expected_key) {
  if (source == nullptr || source->key != expected_key || source->element == nullptr) return std::nullopt;
  platform::AutomationElement& element = *source->element;
  switch (source->method) {
    case ReadMethod::None:
      return std::nullopt;
    case ReadMethod::ValuePattern:
      return read_value(element);
    case ReadMethod::WindowText:
      if (MaybeReading reading = read_window_text(desktop, source->field_window)) return reading;
      return read_value(element);
    case ReadMethod::TextPattern: {
      std::optional<platform::TextPatternReading> read = element.read_text_pattern();
      if (!read) return read_value(element);
      FieldReading reading{std::move(read->text), std::nullopt};
      reading.selection = read->selection;
      return reading;
    }
  }
  return std::nullopt;
}

std::u16string read_back(platform::Clock& clock, const FieldReadFn& read, const std::u16string& before_text,
                         std::uint64_t paste_at_ms) {
  for (;;) {
    const std::uint64_t now = clock.now_ms();
    if (now >= paste_at_ms + kReadBackWindowMs) return before_text;
    clock.sleep_ms(kReadBackPollMs);
    MaybeReading changed = read();
    if (!changed || changed->text == before_text) continue;
    // The field changed: give it one more poll to finish (a paste may arrive in pieces).
    clock.sleep_ms(kReadBackPollMs);
    MaybeReading settled = read();
    return settled ? std::move(settled->text) : std::move(changed->text);
  }
}

}  // namespace quorvel::verify

#include "platform/fake/fake_model.h"

namespace quorvel::platform::fake {

const char* outcome_name(PasteRecord::Outcome outcome) {
  switch (outcome) {
    case PasteRecord::Outcome::Applied: return "applied";
    case PasteRecord::Outcome::Pending: return "pending";
    case PasteRecord::Outcome::Ignored: return "ignored";
    case PasteRecord::Outcome::NoField: return "no-field";
    case PasteRecord::Outcome::KeysHeld: return "keys-held";
    case PasteRecord::Outcome::ClipboardBusy: return "clipboard-busy";
    case PasteRecord::Outcome::NoText: return "no-text";
    case PasteRecord::Outcome::FieldGone: return "field-gone";
  }
  return "?";
}

std::u16string unicode_text_from_bytes(const std::string& bytes) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (unit == 0) break;
    text += unit;
  }
  return text;
}

std::string unicode_bytes(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2 + 2);
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  bytes += std::string(2, '\0');
  return bytes;
}

}  // namespace quorvel::platform::fake

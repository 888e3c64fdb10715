/*
 * Converts UTF-16 units to and from bytes by shifting and masking, so the layout does not depend
 * on the machine's byte order.
 */
#include "common/clipboard_text.h"

namespace quorvel::clipboard_text {

std::string encode(std::u16string_view text) {
  std::string bytes;
  bytes.reserve((text.size() + 1) * 2);
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  bytes += std::string(2, '\0');
  return bytes;
}

std::u16string decode(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Without the unsigned casts a byte from 0x80 up could sign-extend over the high half; AC 20
    // gives 0x20AC.
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (unit == 0) break;
    text += unit;
  }
  return text;
}

}  // namespace quorvel::clipboard_text

#pragma once
// The keyboard's Win32 vocabulary as every desktop speaks it: virtual-key codes and the
// hot-key modifier bits. Spelled as constants rather than VK_SHIFT, MOD_ALT etc. so that no
// header collides with <windows.h> macros.

#include <cstdint>

namespace quorvel::platform {

// Virtual-key codes (VK_*). Letters and digits are their upper-case ASCII codes.
inline constexpr std::uint16_t kVkShift = 0x10;
inline constexpr std::uint16_t kVkControl = 0x11;
inline constexpr std::uint16_t kVkMenu = 0x12;  // Alt
inline constexpr std::uint16_t kVkV = 0x56;
inline constexpr std::uint16_t kVkLeftWin = 0x5B;
inline constexpr std::uint16_t kVkRightWin = 0x5C;
inline constexpr std::uint16_t kVkF1 = 0x70;
inline constexpr std::uint16_t kVkF24 = 0x87;
inline constexpr std::uint16_t kVkLeftShift = 0xA0;
inline constexpr std::uint16_t kVkRightShift = 0xA1;
inline constexpr std::uint16_t kVkLeftMenu = 0xA4;
inline constexpr std::uint16_t kVkRightMenu = 0xA5;

// Hot-key modifier bits (MOD_*), passed to hot-key registration unchanged.
inline constexpr std::uint32_t kModAlt = 0x0001;
inline constexpr std::uint32_t kModControl = 0x0002;
inline constexpr std::uint32_t kModShift = 0x0004;
inline constexpr std::uint32_t kModWin = 0x0008;
// Registration flag: holding the keys down gives one press, not a stream.
inline constexpr std::uint32_t kModNoRepeat = 0x4000;

}  // namespace quorvel::platform

#pragma once
// The insert shortcut's text form: parsing, validation messages, the normalised text and
// the Win32 values (MOD_* bits, virtual-key code, platform/api/keys.h) handed to hot-key
// registration. Pure functions: no state, no system calls.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/api/keys.h"

namespace quorvel::shortcut {

inline constexpr std::string_view kDefaultShortcutText = "Ctrl+Shift+E";

inline constexpr std::string_view kWindowsKeyMessage = "The Windows key can't be part of the shortcut";
inline constexpr std::string_view kMoreThanOneKeySuffix = " has more than one key";
inline constexpr std::string_view kNotAKeySuffix = " can't be a shortcut key";
inline constexpr std::string_view kNoKeySuffix = " has no key";
inline constexpr std::string_view kHoldCtrlOrAltMessage = "Hold Ctrl or Alt with that key";

struct Shortcut {
  std::string text;             // normalised, e.g. "Ctrl+Shift+E"; what is saved and shown
  std::uint32_t modifiers = 0;  // platform::kModAlt | kModControl | kModShift
  std::uint16_t key = 0;        // virtual-key code: 'A'-'Z', '0'-'9' or VK_F1-VK_F24

  friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// Parses any text into a Shortcut, or fails with one of the fixed messages above.
Result<Shortcut> parse_shortcut(std::string_view input);

// "Ctrl+Shift+E": Ctrl and Shift with the E key.
Shortcut default_shortcut();

// The keys to see released before typing, in order: Shift if set, Alt if set, then the key.
// Ctrl is never listed: a held Ctrl does not spoil the synthesized Ctrl+V.
std::vector<std::uint16_t> release_keys(const Shortcut& shortcut);

}  // namespace quorvel::shortcut

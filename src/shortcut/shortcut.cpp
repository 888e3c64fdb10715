/*
 * Turns typed text such as "shift + ctrl+e" into modifier bits, a virtual-key code and a
 * normalised spelling, here "Ctrl+Shift+E". parse_shortcut cuts the input at the plus signs and
 * offers a piece first to classify_modifier and, if it is no modifier, to key_code. The modifier
 * part of the text is rebuilt from the bits, so the order in which modifiers were typed does not
 * matter.
 */
#include "shortcut/shortcut.h"

#include <optional>

#include "common/ascii.h"
#include "common/white_space.h"

namespace quorvel::shortcut {
namespace {

using platform::kModAlt;
using platform::kModControl;
using platform::kModShift;
using platform::kVkF1;

constexpr std::uint32_t kHighestFunctionKey = 24;

enum class PieceKind { NotModifier, Modifier, WindowsKey };

// Adds the matching bit to `modifiers`; a repeated modifier sets the same bit again and is
// accepted. The Windows key sets no bit and has its own result, so that the parser can refuse it
// with its own message.
PieceKind classify_modifier(std::string_view piece, std::uint32_t& modifiers) {
  const std::string word = ascii::lowered(piece);
  if (word == "ctrl" || word == "control") {
    modifiers |= kModControl;
  } else if (word == "alt") {
    modifiers |= kModAlt;
  } else if (word == "shift") {
    modifiers |= kModShift;
  } else if (word == "win" || word == "windows" || word == "meta" || word == "super") {
    return PieceKind::WindowsKey;
  } else {
    return PieceKind::NotModifier;
  }
  return PieceKind::Modifier;
}

// Decimal digits read as an unsigned 16-bit value; nullopt for anything else, including
// an empty text and a number that does not fit.
std::optional<std::uint16_t> read_u16(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Checked after each digit, so `value` is at most 65535 before the next step and 65535 * 10 +
    // 9 fits in 32 bits. "70000" is refused at its last digit.
    if (value > 0xFFFF) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// The virtual-key code named by an upper-cased piece, or nullopt when it names no
// allowed key.
std::optional<std::uint16_t> key_code(std::string_view upper) {
  if (upper.size() == 1) {
    const char c = upper[0];
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<std::uint16_t>(c);
  }
  if (upper.size() > 1 && upper[0] == 'F') {
    const auto number = read_u16(upper.substr(1));
    if (number && *number >= 1 && *number <= kHighestFunctionKey) {
      // "F5" gives kVkF1 - 1 + 5, four codes above F1. A lone "F" never gets here: it is one
      // character and was taken as the letter key.
      return static_cast<std::uint16_t>(kVkF1 - 1 + *number);
    }
  }
  return std::nullopt;
}

bool is_function_key(std::uint16_t key) {
  return key >= kVkF1 && key < kVkF1 + kHighestFunctionKey;
}

std::string normalised_text(std::uint32_t modifiers, const std::string& key_name) {
  std::string text;
  if (modifiers & kModControl) text += "Ctrl+";
  if (modifiers & kModAlt) text += "Alt+";
  if (modifiers & kModShift) text += "Shift+";
  return text + key_name;
}

}  // namespace

Result<Shortcut> parse_shortcut(std::string_view input) {
  std::uint32_t modifiers = 0;
  std::optional<std::uint16_t> key;
  std::string key_name;

  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('+', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view piece = text::trim_white_space(input.substr(start, end - start));
    // The last piece sets `start` to size + 1, which ends the loop; "Ctrl+" makes one more pass
    // with an empty piece.
    start = end + 1;
    if (piece.empty()) continue;

    const PieceKind kind = classify_modifier(piece, modifiers);
    if (kind == PieceKind::WindowsKey) return fail(std::string(kWindowsKeyMessage));
    if (kind == PieceKind::Modifier) continue;

    // Tested before key_code, so "A+foo" reports more than one key, while "foo+A" reports that foo
    // can't be a shortcut key.
    if (key) return fail(std::string(input) + std::string(kMoreThanOneKeySuffix));
    std::string upper = ascii::uppered(piece);
    key = key_code(upper);
    if (!key) return fail(std::string(piece) + std::string(kNotAKeySuffix));
    key_name = std::move(upper);
  }

  if (!key) return fail(std::string(input) + std::string(kNoKeySuffix));
  // "F5" may stand alone, but "E" and "Shift+E" are refused, since a global hot key on them would
  // swallow ordinary typing.
  if (!is_function_key(*key) && !(modifiers & (kModControl | kModAlt))) {
    return fail(std::string(kHoldCtrlOrAltMessage));
  }
  return Shortcut{normalised_text(modifiers, key_name), modifiers, *key};
}

Shortcut default_shortcut() {
  return Shortcut{std::string(kDefaultShortcutText), kModControl | kModShift, 'E'};
}

std::vector<std::uint16_t> release_keys(const Shortcut& shortcut) {
  std::vector<std::uint16_t> keys;
  if (shortcut.modifiers & kModShift) keys.push_back(platform::kVkShift);
  if (shortcut.modifiers & kModAlt) keys.push_back(platform::kVkMenu);
  keys.push_back(shortcut.key);
  return keys;
}

}  // namespace quorvel::shortcut

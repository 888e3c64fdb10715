// libFuzzer target for the shortcut grammar. Beyond "no crash", it checks what callers rely
// on: a failure always carries a message, and an accepted shortcut's normalised text parses
// back to the very same shortcut (the text is what settings.json stores).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "shortcut/shortcut.h"

namespace {

[[noreturn]] void broken(const char* what, std::string_view input) {
  std::fprintf(stderr, "shortcut invariant broken: %s (input %zu bytes)\n", what, input.size());
  std::abort();
}

bool is_allowed_key(std::uint16_t key) {
  return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || (key >= 0x70 && key <= 0x87);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel::shortcut;
  using namespace quorvel::platform;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto parsed = parse_shortcut(input);
  if (!parsed) {
    if (parsed.error().empty()) broken("empty message", input);
    return 0;
  }
  const Shortcut& shortcut = *parsed;
  if (shortcut.text.empty()) broken("empty text", input);
  if (!is_allowed_key(shortcut.key)) broken("key outside A-Z, 0-9, F1-F24", input);
  if (shortcut.modifiers & ~(kModAlt | kModControl | kModShift)) broken("unknown modifier bit", input);
  const bool function_key = shortcut.key >= 0x70;
  if (!function_key && !(shortcut.modifiers & (kModAlt | kModControl))) {
    broken("letter or digit without Ctrl or Alt", input);
  }

  const auto again = parse_shortcut(shortcut.text);
  if (!again) broken("normalised text does not parse", input);
  if (!(*again == shortcut)) broken("normalised text parses to another shortcut", input);

  const auto keys = release_keys(shortcut);
  if (keys.empty() || keys.back() != shortcut.key) broken("release keys must end with the key", input);
  return 0;
}

/*
 * Maps the tone word to a tone, and the tone to its fill colour and display time.
 */
#include "badge/badge_tone.h"

namespace quorvel::badge {

BadgeTone tone_from_text(std::string_view text) {
  if (text == "success") return BadgeTone::Success;
  if (text == "error") return BadgeTone::Error;
  return BadgeTone::Warning;
}

platform::Rgb tone_fill(BadgeTone tone) {
  switch (tone) {
    case BadgeTone::Success: return {42, 127, 120};   // #2A7F78
    case BadgeTone::Error: return {198, 40, 40};      // #C62828
    case BadgeTone::Warning: break;
  }
  // Warning leaves the switch to end here, as would a value outside the enum.
  return {178, 106, 0};  // #B26A00
}

std::uint32_t display_time_ms(BadgeTone tone) {
  return tone == BadgeTone::Success ? 2500 : 4000;
}

}  // namespace quorvel::badge

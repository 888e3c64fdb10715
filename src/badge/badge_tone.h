#pragma once
// The badge's tone: its fill colour and how long it stays on screen.

#include <cstdint>
#include <string_view>

#include "platform/api/badge_window.h"

namespace quorvel::badge {

enum class BadgeTone { Success, Warning, Error };

// "success" and "error", compared exactly; every other text is a warning.
BadgeTone tone_from_text(std::string_view text);

platform::Rgb tone_fill(BadgeTone tone);

// Success goes quickly; warnings and errors stay long enough to be read.
std::uint32_t display_time_ms(BadgeTone tone);

}  // namespace quorvel::badge

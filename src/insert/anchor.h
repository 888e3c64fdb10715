#pragma once
// Where the badge goes: next to the caret, else over the focused element, else at the top
// of the target's window.

#include <optional>

#include "insert/target_probe.h"

namespace quorvel::insert {

// Offset of the window anchor below the window's top edge, in pixels.
inline constexpr std::int32_t kWindowAnchorDrop = 8;

// A caret rectangle at least one pixel wide.
platform::Rect widen_caret(platform::Rect caret);

// The zero-size anchor at the horizontal middle of a window, just below its top edge.
platform::Rect window_anchor(platform::Rect window);

// The badge anchor in screen pixels, or nullopt when there is nothing to point at.
std::optional<platform::Rect> find_anchor(platform::Desktop& desktop,
                                          platform::AutomationClient& automation);

}  // namespace quorvel::insert

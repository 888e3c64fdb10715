#pragma once
// The show_badge command: shortens the text, picks the tone, asks the insertion worker where
// the badge should point (waiting at most 500 ms) and hands the badge to the thread that owns
// the badge window. It answers once the badge is handed over, not when it is drawn.

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "badge/badge_presenter.h"
#include "bridge/registry.h"
#include "platform/api/geometry.h"

namespace quorvel::badge {

inline constexpr std::chrono::milliseconds kAnchorWait{500};

// The insertion worker's anchor job: the anchor, or nullopt when there is none or the wait
// ran out.
using AnchorLookup = std::function<std::optional<platform::Rect>(std::chrono::milliseconds wait)>;
// Hands the badge to the badge window's thread without waiting for it to be shown.
using BadgePoster = std::function<void(BadgeRequest request)>;

// The badge the command hands over, before the anchor is known.
BadgeRequest badge_request(std::string_view text, std::string_view tone);

// Runs the command: the lookup blocks, so this runs on a worker of the async runtime.
void show_badge(std::string_view text, std::string_view tone, const AnchorLookup& find_anchor,
                const BadgePoster& post);

// Registers `show_badge` (async; arguments `text` and `tone`, both strings; answers null).
void add_show_badge_command(bridge::Registry& registry, AnchorLookup find_anchor, BadgePoster post);

}  // namespace quorvel::badge

#pragma once
// Target resolution for `get_target` and `insert`: the program in front, or, while the
// panel is in front, the latest target the user left for it.

#include <optional>

#include "insert/target_probe.h"
#include "platform/api/clock.h"

namespace quorvel::insert {

inline constexpr std::uint32_t kRefocusLimitMs = 400;
inline constexpr std::uint32_t kRefocusPollMs = 10;
inline constexpr std::uint32_t kRefocusSettleMs = 60;

struct ResolutionContext {
  platform::Desktop& desktop;
  platform::AutomationClient& automation;
  platform::Clock& clock;
};

// Resolves the target. `current` becomes the fresh inspection whenever one is made; with
// `refocus`, the latest target's window is brought back to the front and re-inspected.
TargetInfo resolve_target(ResolutionContext context, const std::optional<TargetInfo>& latest,
                          bool refocus, std::optional<Inspection>& current);

}  // namespace quorvel::insert

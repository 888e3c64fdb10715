#pragma once
// The panel's placement arithmetic: the side bar's proposed and granted rectangles and the
// floating rectangle, in physical pixels.

#include <cstdint>

#include "dock/dock_mode.h"
#include "platform/api/geometry.h"
#include "platform/api/panel_window.h"

namespace quorvel::dock {

// Sizes at 96 dpi.
inline constexpr std::int32_t kSideBarWidth = 380;
inline constexpr std::int32_t kFloatingMaxWidth = 400;
inline constexpr std::int32_t kFloatingMaxHeight = 720;
inline constexpr std::int32_t kFloatingEdgeDistance = 24;
// WM_APP + 0x10: the shell's side-bar notifications arrive as this message.
inline constexpr std::uint32_t kSideBarCallbackMessage = 0x8010;

// value · max(dpi, 96) / 96 with integer division.
std::int32_t scale_to_dpi(std::int32_t value, std::uint32_t dpi);

struct SideBarProposal {
  platform::SideBarEdge edge;
  platform::Rect rect;
};

// The full height of the monitor at its docked edge, `width` wide. Only for docked modes.
SideBarProposal propose_side_bar(DockMode mode, const platform::Rect& monitor, std::int32_t width);

// The shell may have moved either edge; the docked edge stays and the width comes back.
platform::Rect restore_side_bar_width(DockMode mode, platform::Rect granted, std::int32_t width);

// At the right of the work area, `distance` from its edge, vertically centred, at most the
// maximum size (all already scaled).
platform::Rect floating_rect(const platform::Rect& work_area, std::uint32_t dpi);

}  // namespace quorvel::dock

#pragma once
// Where the panel sits: docked as a side bar on the right or left edge, or floating.

#include <optional>
#include <string_view>

namespace quorvel::dock {

enum class DockMode { Right, Left, Floating };

inline constexpr char kDockModeRule[] = "mode must be right, left or floating";

std::string_view dock_mode_name(DockMode mode);
// Exact, case-sensitive names only.
std::optional<DockMode> dock_mode_from_name(std::string_view name);

}  // namespace quorvel::dock

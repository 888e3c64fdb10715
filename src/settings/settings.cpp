/*
 * Maps dock modes to their stored names and back; both functions must hold the same pairs, or a
 * saved settings file would be read as invalid.
 */
#include "settings/settings.h"

namespace quorvel::settings {

std::string_view dock_mode_name(DockMode mode) {
  switch (mode) {
    case DockMode::Right: return "right";
    case DockMode::Left: return "left";
    case DockMode::Floating: return "floating";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "floating";
}

std::optional<DockMode> dock_mode_from_name(std::string_view name) {
  if (name == "right") return DockMode::Right;
  if (name == "left") return DockMode::Left;
  if (name == "floating") return DockMode::Floating;
  return std::nullopt;
}

}  // namespace quorvel::settings

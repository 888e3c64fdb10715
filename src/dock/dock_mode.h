#pragma once
// Where the panel sits: the settings record's mode (docked right or left as a side bar, or
// floating), with its names and the refusal text for any other name.

#include "settings/settings.h"
#include "settings/settings_changes.h"

namespace quorvel::dock {

using settings::dock_mode_from_name;
using settings::dock_mode_name;
using settings::DockMode;
using settings::kDockModeRule;

}  // namespace quorvel::dock

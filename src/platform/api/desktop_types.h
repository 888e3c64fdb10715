#pragma once
// Identifiers shared by the desktop interfaces, in their Windows shapes. Window handles,
// points and rectangles are in geometry.h.

#include <cstdint>

#include "platform/api/geometry.h"

namespace quorvel::platform {

// A process identifier; 0 means none.
using ProcessId = std::uint32_t;
// A GUI thread identifier; 0 means none.
using ThreadId = std::uint32_t;

}  // namespace quorvel::platform

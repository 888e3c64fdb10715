#pragma once
// The order of release versions: leading "v"s dropped, split at ".", "-" and "+", the first
// three pieces kept, each piece its decimal value (an optional leading "+"; 0 when empty,
// not a number or beyond 64 bits). Piece by piece from the left; a list that is a prefix
// of the other is the smaller. So 1.2 < 1.2.0, 1.2.3-beta == 1.2.3, 1.10.0 > 1.9.9.

#include <cstdint>
#include <string_view>
#include <vector>

namespace quorvel::updater {

std::vector<std::uint64_t> version_pieces(std::string_view version);

// Negative, zero or positive as `a` is below, equal to or above `b`.
int compare_versions(std::string_view a, std::string_view b);

inline bool version_below(std::string_view a, std::string_view b) { return compare_versions(a, b) < 0; }

}  // namespace quorvel::updater

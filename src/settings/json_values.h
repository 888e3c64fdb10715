#pragma once
// Helpers for the arbitrary JSON values the page keeps in its preferences.

#include <cstddef>

#include "bridge/json.h"

namespace quorvel::settings {

// Deepest nesting of arrays and objects accepted inside one preference value. Writing,
// copying and comparing JSON recurse once per level, so unbounded nesting could exhaust
// the stack; real preferences are a few levels deep.
inline constexpr std::size_t kMaxPreferenceDepth = 128;

// True when no array or object in `value` sits more than `max_depth` levels deep
// (a scalar is depth 0, [] is 1, [[]] is 2). Walks without recursion.
bool nesting_within(const Json& value, std::size_t max_depth);

// A copy with the members of every object, at any depth, in ascending byte order of their
// names. Only for values that passed nesting_within().
Json sorted_json(const Json& value);

}  // namespace quorvel::settings

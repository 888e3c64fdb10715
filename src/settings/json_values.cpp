/*
 * Bounds the depth of a JSON value and rebuilds it with sorted object members. The depth check
 * keeps its pending work in a heap vector, so deep input cannot exhaust the stack, while the
 * sorting copy recurses and relies on that check having run first.
 */
#include "settings/json_values.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::settings {

bool nesting_within(const Json& value, std::size_t max_depth) {
  std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    // Copied, not referenced, because pop_back destroys the element.
    const auto [current, depth] = pending.back();
    pending.pop_back();
    if (!current->is_structured()) continue;
    // A container found at depth 1 is itself level 2: with max_depth 1, [] passes (0 + 1), but the
    // inner array of [[]] gives 1 + 1 = 2 and is refused.
    if (depth + 1 > max_depth) return false;
    for (const auto& child : *current) pending.emplace_back(&child, depth + 1);
  }
  return true;
}

Json sorted_json(const Json& value) {
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& item : value) out.push_back(sorted_json(item));
    return out;
  }
  if (!value.is_object()) return value;
  std::vector<std::pair<std::string, const Json*>> members;
  members.reserve(value.size());
  for (const auto& [key, child] : value.items()) members.emplace_back(key, &child);
  // std::string compares its bytes as unsigned char: byte order.
  std::stable_sort(members.begin(), members.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  Json out = Json::object();
  for (const auto& [key, child] : members) append_new_member(out, key, sorted_json(*child));
  return out;
}

}  // namespace quorvel::settings

#pragma once
// The bridge speaks nlohmann::json; ordered_json keeps member order where it is part of
// the contract (results, events, settings.json).

#include <nlohmann/json.hpp>

namespace quorvel {
using Json = nlohmann::ordered_json;
}  // namespace quorvel

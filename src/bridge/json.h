#pragma once
// The bridge speaks nlohmann::json; ordered_json keeps member order where it is part of
// the contract (results, events, settings.json).

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace quorvel {
using Json = nlohmann::ordered_json;

// Appends a member that `object` does not hold yet. Ordered objects look every name up
// one member at a time, so building a large one through operator[] is quadratic; this
// skips the search. The caller vouches that `name` is new and that `object` is an object.
inline void append_new_member(Json& object, std::string name, Json value) {
  auto& members = static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>());
  members.emplace_back(std::move(name), std::move(value));
}

}  // namespace quorvel

/*
 * Reads typed values out of parsed JSON and turns the first mismatch into a SceneError that
 * carries the place where it happened. A caller confirms a node with object_at or array_at,
 * rejects misspelt members with only_keys, then pulls members out by key. The readers that return
 * an optional keep two cases apart: an absent key gives nullopt, so the caller can choose a
 * default, while a key present with the wrong type, null included, throws. Paths are built up as
 * the caller descends; they serve the messages, not the lookup.
 */
#include "platform/fake/scene_reader.h"

#include <algorithm>
#include <limits>

#include "common/utf8.h"

namespace quorvel::platform::fake::scene_json {

// An empty path stands for the root of the scene, so the message then goes out without a prefix.
void fail_at(const std::string& path, const std::string& message) {
  throw SceneError(path.empty() ? message : path + ": " + message);
}

std::string child(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

// Together with child this spells a place step by step: "windows" with index 1 becomes windows[1],
// and child then makes it windows[1].field.
std::string item(const std::string& path, std::size_t index) { return path + "[" + std::to_string(index) + "]"; }

void only_keys(const Json& object, const std::string& path, std::initializer_list<const char*> allowed) {
  for (const auto& member : object.items()) {
    // Named, not a structured binding: clang 14 cannot capture one in a lambda.
    const std::string& key = member.key();
    const bool known = std::any_of(allowed.begin(), allowed.end(), [&](const char* name) { return key == name; });
    if (known) continue;
    std::string names;
    for (const char* name : allowed) names += std::string(names.empty() ? "" : ", ") + name;
    fail_at(path, "unknown key \"" + key + "\" (known: " + names + ")");
  }
}

const Json& object_at(const Json& json, const std::string& path) {
  if (!json.is_object()) fail_at(path, "expected an object");
  return json;
}

const Json& array_at(const Json& json, const std::string& path) {
  if (!json.is_array()) fail_at(path, "expected an array");
  return json;
}

std::optional<std::int64_t> integer(const Json& object, const char* key, const std::string& path,
                                    std::int64_t min, std::int64_t max) {
  auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  const std::string where = child(path, key);
  const std::string range = " from " + std::to_string(min) + " to " + std::to_string(max);
  if (!found->is_number_integer()) fail_at(where, "expected a whole number" + range);
  std::int64_t value;
  if (found->is_number_unsigned()) {
    const auto raw = found->get<std::uint64_t>();
    // Checked before the cast, which would otherwise turn 2^63 into a negative number that a low
    // min could let through.
    if (raw > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      fail_at(where, "expected a whole number" + range);
    }
    value = static_cast<std::int64_t>(raw);
  } else {
    value = found->get<std::int64_t>();
  }
  if (value < min || value > max) fail_at(where, "expected a whole number" + range);
  return value;
}

std::optional<bool> boolean(const Json& object, const char* key, const std::string& path) {
  auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  if (!found->is_boolean()) fail_at(child(path, key), "expected true or false");
  return found->get<bool>();
}

std::optional<std::string> string(const Json& object, const char* key, const std::string& path) {
  auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  if (!found->is_string()) fail_at(child(path, key), "expected a string");
  return found->get<std::string>();
}

std::optional<Rect> rect(const Json& object, const char* key, const std::string& path) {
  auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  const std::string where = child(path, key);
  const auto is_coordinate = [](const Json& v) {
    return v.is_number_integer() && v.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
           v.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
  };
  // The order matters: size and elements are looked at once the node is known to be an array, and
  // is_coordinate tests for an integer before it converts. So [0, 0, 10] and [0, 0, 10, "x"] both
  // end in this one message.
  if (!found->is_array() || found->size() != 4 || !std::all_of(found->begin(), found->end(), is_coordinate)) {
    fail_at(where, "expected [left, top, right, bottom] as four whole numbers");
  }
  const auto at = [&](std::size_t i) { return static_cast<std::int32_t>((*found)[i].get<std::int64_t>()); };
  return Rect{at(0), at(1), at(2), at(3)};
}

std::u16string utf16(const std::string& text) { return utf8::to_utf16(text); }

}  // namespace quorvel::platform::fake::scene_json

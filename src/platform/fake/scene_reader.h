#pragma once
// Typed, path-aware reading of a scene's JSON: every failure says where and what was
// expected. Internal to the scene loader, which turns SceneError into a failure value.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/json.h"
#include "platform/api/geometry.h"

namespace quorvel::platform::fake::scene_json {

struct SceneError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void fail_at(const std::string& path, const std::string& message);

std::string child(const std::string& path, const std::string& key);
std::string item(const std::string& path, std::size_t index);

// Refuses members other than `allowed`, so a misspelt key is an error, not a silent default.
void only_keys(const Json& object, const std::string& path, std::initializer_list<const char*> allowed);
const Json& object_at(const Json& json, const std::string& path);
const Json& array_at(const Json& json, const std::string& path);

std::optional<std::int64_t> integer(const Json& object, const char* key, const std::string& path,
                                    std::int64_t min, std::int64_t max);
std::optional<bool> boolean(const Json& object, const char* key, const std::string& path);
std::optional<std::string> string(const Json& object, const char* key, const std::string& path);
std::optional<Rect> rect(const Json& object, const char* key, const std::string& path);
std::u16string utf16(const std::string& text);

}  // namespace quorvel::platform::fake::scene_json

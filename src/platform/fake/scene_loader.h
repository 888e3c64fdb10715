#pragma once
// Scenes from JSON (format in README.md). Errors name the file, the place in the scene and
// what was expected: `windows[1].field.paste.maxLength: expected a whole number >= 0`.

#include <string>
#include <string_view>

#include "bridge/json.h"
#include "common/result.h"
#include "platform/fake/scene.h"

namespace quorvel::platform::fake {

Result<Scene> parse_scene(const Json& json);
Result<Scene> parse_scene_text(std::string_view text);
Result<Scene> load_scene_file(const std::string& path);

}  // namespace quorvel::platform::fake

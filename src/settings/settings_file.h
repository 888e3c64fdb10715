#pragma once
// settings.json's text form: reading it into a Settings record and writing it back.

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "settings/settings.h"

namespace quorvel::settings {

// The record the file's bytes describe, or nullopt when the file is invalid (then every
// field takes its default). Valid: UTF-8 JSON (leading white space allowed, nothing but
// white space after the value, no NUL byte anywhere) holding an object with the record's members, each at most
// once and of its type, `dock` one of the three names; unknown members are skipped and
// missing ones take their defaults. An array of the seven values in file order is accepted
// too (missing trailing values take their defaults). Never throws; any nesting depth is
// safe, and preference values nested deeper than kMaxPreferenceDepth make the file invalid.
std::optional<Settings> parse_settings_file(std::string_view bytes);

inline constexpr char kSettingsTooLarge[] = "the settings would be larger than the 16 MiB limit";

// The file's bytes: pretty JSON with two-space indentation, all seven members in order,
// `panel` and every object inside it sorted by member name, UTF-8 written unescaped, no
// newline at the end. Fails with the JSON library's text (for instance invalid UTF-8), or
// kSettingsTooLarge past the size of file the program reads back.
Result<std::string> serialise_settings(const Settings& settings);

}  // namespace quorvel::settings

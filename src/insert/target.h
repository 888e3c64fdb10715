#pragma once
// What the engine knows about the field the user is typing into: the inspection result,
// its public JSON record and the keys by which a target is recognised again.

#include <cstdint>
#include <optional>
#include <string>

#include "bridge/json.h"
#include "platform/api/geometry.h"

namespace quorvel::insert {

enum class TargetClass { NoField, ReadOnly, Disabled, Password, Elevated, Stale, Field, Opaque };

// One inspection result without the automation element: what the latest target keeps and
// what commands and events show.
struct TargetInfo {
  std::string key;         // empty when the target could not be resolved
  std::string window_key;  // "<hwnd>:<process or ?>"
  std::optional<std::string> process;
  std::optional<std::string> field_name;
  platform::WindowHandle hwnd = 0;  // top-level window, 0 when there is none
  bool multi_line = false;
  bool readable = false;
  bool remote = false;
  TargetClass target_class = TargetClass::NoField;

  bool operator==(const TargetInfo&) const = default;
};

// Key, window key, process and field name left empty, hwnd 0, every flag false.
TargetInfo empty_target(TargetClass target_class);

// The record `get_target` answers and `target-changed` carries; member order is fixed.
Json target_record(const TargetInfo& target);

// "none", "field" or "opaque" and, for "none", the reason text.
const char* kind_text(TargetClass target_class);
const char* reason_text(TargetClass target_class);

}  // namespace quorvel::insert

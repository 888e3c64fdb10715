#pragma once
// The pure rules of target detection: window classes, keys and the classification of a
// focused element. No desktop calls here, so every rule can be checked from a table.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "insert/target.h"
#include "verify/field_reading.h"

namespace quorvel::insert {

// Remote-session and virtual-machine top-level windows; exact, case-sensitive.
bool is_remote_window_class(std::string_view class_name);
// Classic edit controls (plain and rich), compared on the ASCII-lowercased name.
bool is_edit_class(std::string_view class_name);
// Edit controls whose text can be read with window messages.
bool is_plain_edit_class(std::string_view class_name);

// The executable's file name from its full image path; nullopt when nothing is left.
std::optional<std::string> file_name_of_image(std::string_view image_path);

std::string window_key(platform::WindowHandle hwnd, const std::optional<std::string>& process);
std::string none_key(platform::WindowHandle hwnd);
std::string window_form_key(platform::WindowHandle hwnd);
std::string field_key(platform::WindowHandle hwnd, std::string_view element_key);

// Used when the element has no usable runtime identifier.
struct ElementKeyFallback {
  platform::WindowHandle native_window = 0;
  std::int32_t control_type = 0;
  std::string automation_id;
  std::int32_t left = 0;
  std::int32_t top = 0;
};

// The runtime identifier joined with "."; "n<window>.<type>.<id>.<left>.<top>" without one.
std::string element_key(const std::optional<std::vector<std::int32_t>>& runtime_id,
                        const ElementKeyFallback& fallback);

// What inspection read from the focused element, failures already turned into the
// values the rules give them (a failed enabled query is false, and so on).
struct ElementFacts {
  std::int32_t control_type = 0;
  bool enabled = false;
  bool password = false;
  bool keyboard_focusable = false;
  std::optional<std::string> name;           // nullopt when empty or unreadable
  platform::WindowHandle native_window = 0;  // 0 when there is none
  std::string native_class;                  // empty without a native window
  std::uint32_t native_style = 0;            // window style bits of the native window
  std::optional<bool> multi_line;            // what the element says of itself; nullopt: it does not say
  bool has_value_pattern = false;
  bool has_text_pattern = false;
  bool value_read_only = false;  // the value pattern answered read-only
  std::string element_key;
};

struct WindowContext {
  platform::WindowHandle root = 0;
  std::string window_key;
  std::optional<std::string> process;
};

// An element classification with the read method that verification will use.
struct ElementClassification {
  TargetInfo target;
  verify::ReadMethod read_method = verify::ReadMethod::None;
  bool keeps_element = false;  // field or opaque surface: the element stays in the inspection
};

// Classifies the focused element of another, non-elevated, non-remote program's window.
ElementClassification classify_element(const WindowContext& window, const ElementFacts& facts);

}  // namespace quorvel::insert

/*
 * Turns plain facts about a window or element into keys and a TargetInfo, keeping no state between
 * calls. The rules meet in classify_element: it asks whether the element is editable, then whether
 * it is an opaque surface, and builds the key to match. The class name tests feed both the
 * editable check and the choice of read method. Window and field keys start with the window
 * handle, so equal element keys in two windows stay apart.
 */
#include "insert/target_rules.h"

#include <array>

#include "common/ascii.h"
#include "platform/api/automation.h"
#include "platform/api/desktop.h"

namespace quorvel::insert {
bool is_remote_window_class(std::string_view class_name) {
  static constexpr std::array<std::string_view, 4> kExact = {
      "TscShellContainerClass", "RAIL_WINDOW", "Transparent Windows Client", "CtxICADisp"};
  for (const auto exact : kExact) {
    if (class_name == exact) return true;
  }
  // VMware's console window; its other windows (toolbars, dialogs) are ordinary programs.
  return class_name.starts_with("VMware") && class_name.find("MKS") != std::string_view::npos;
}

// Windows Forms appends its own suffix to the class name, hence the prefix test. "RichEdit20W"
// matches neither test, so it is not plain.
bool is_plain_edit_class(std::string_view class_name) {
  const std::string lower = ascii::lowered(class_name);
  return lower == "edit" || lower.starts_with("windowsforms10.edit");
}

bool is_edit_class(std::string_view class_name) {
  return is_plain_edit_class(class_name) || ascii::lowered(class_name).starts_with("richedit");
}

// Only one trailing separator is dropped: "C:\Apps\" gives "Apps", while "/" leaves nothing and
// gives nullopt. A path without separators is returned whole.
std::optional<std::string> file_name_of_image(std::string_view image_path) {
  // Both separators: the Linux port reports slash paths; neither can be part of a name.
  if (!image_path.empty() && (image_path.back() == '\\' || image_path.back() == '/')) {
    image_path.remove_suffix(1);
  }
  const auto last = image_path.find_last_of("\\/");
  const std::string_view name =
      last == std::string_view::npos ? image_path : image_path.substr(last + 1);
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

std::string window_key(platform::WindowHandle hwnd, const std::optional<std::string>& process) {
  return std::to_string(hwnd) + ":" + (process ? *process : std::string("?"));
}

std::string none_key(platform::WindowHandle hwnd) { return std::to_string(hwnd) + ":none"; }

std::string window_form_key(platform::WindowHandle hwnd) { return std::to_string(hwnd) + ":window"; }

std::string field_key(platform::WindowHandle hwnd, std::string_view element_key) {
  std::string key = std::to_string(hwnd);
  key += ':';
  key += element_key;
  return key;
}

// The parts {42, 7, 3} give "42.7.3"; an empty identifier counts as missing. The leading "n" keeps
// a fallback key distinct from a runtime one, which starts with a digit or a minus sign.
std::string element_key(const std::optional<std::vector<std::int32_t>>& runtime_id,
                        const ElementKeyFallback& fallback) {
  if (runtime_id && !runtime_id->empty()) {
    std::string key;
    for (std::size_t i = 0; i < runtime_id->size(); ++i) {
      if (i > 0) key += '.';
      key += std::to_string((*runtime_id)[i]);
    }
    return key;
  }
  // The position is part of the fallback, so an element that moves gets a new key.
  return "n" + std::to_string(fallback.native_window) + "." +
         std::to_string(fallback.control_type) + "." + fallback.automation_id + "." +
         std::to_string(fallback.left) + "." + std::to_string(fallback.top);
}

namespace {

// For other control types and classes one pattern is not enough; it takes both.
bool is_editable(const ElementFacts& facts) {
  return facts.control_type == platform::kControlEdit || facts.control_type == platform::kControlDocument ||
         (facts.has_value_pattern && facts.has_text_pattern) || is_edit_class(facts.native_class);
}

bool is_opaque_surface(const ElementFacts& facts) {
  const bool surface_type =
      facts.control_type == platform::kControlCustom || facts.control_type == platform::kControlGroup ||
      facts.control_type == platform::kControlWindow || facts.control_type == platform::kControlPane;
  return surface_type && facts.keyboard_focusable && !facts.has_value_pattern &&
         !facts.has_text_pattern;
}

// The text pattern wins even for a plain edit control. A rich edit without patterns gives None,
// since WindowText is kept for the plain classes.
verify::ReadMethod read_method_of(const ElementFacts& facts) {
  if (facts.has_text_pattern) return verify::ReadMethod::TextPattern;
  if (is_plain_edit_class(facts.native_class)) return verify::ReadMethod::WindowText;
  if (facts.has_value_pattern) return verify::ReadMethod::ValuePattern;
  return verify::ReadMethod::None;
}

}  // namespace

ElementClassification classify_element(const WindowContext& window, const ElementFacts& facts) {
  ElementClassification out;
  TargetInfo& target = out.target;
  target.hwnd = window.root;
  target.window_key = window.window_key;
  target.process = window.process;

  if (!is_editable(facts)) {
    if (is_opaque_surface(facts)) {
      target.target_class = TargetClass::Opaque;
      target.key = field_key(window.root, facts.element_key);
      target.field_name = facts.name;
      target.multi_line = true;
      out.keeps_element = true;
    } else {
      target.target_class = TargetClass::NoField;
      target.key = none_key(window.root);
    }
    return out;
  }

  target.key = field_key(window.root, facts.element_key);
  target.field_name = facts.name;
  // The first state that holds wins: a disabled password field is reported as Disabled. These
  // three states leave read_method at None and keeps_element false.
  if (!facts.enabled) {
    target.target_class = TargetClass::Disabled;
  } else if (facts.password) {
    target.target_class = TargetClass::Password;
  } else if (facts.has_value_pattern && facts.value_read_only) {
    target.target_class = TargetClass::ReadOnly;
  } else {
    target.target_class = TargetClass::Field;
    out.read_method = read_method_of(facts);
    target.readable = out.read_method != verify::ReadMethod::None;
    // An edit class goes by its window style bit and ignores facts.multi_line; other elements go
    // by their own answer, and silence counts as multi-line.
    target.multi_line = is_edit_class(facts.native_class) ? (facts.native_style & platform::kStyleMultiLine) != 0
                                                          : facts.multi_line.value_or(true);
    out.keeps_element = true;
  }
  return out;
}

}  // namespace quorvel::insert

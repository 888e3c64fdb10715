/*
 * Finds out what the user is typing into by going from the foreground window to its process and
 * then to the focused automation element. Each stage can end the inspection early with a class
 * that needs no further queries, so the order of the checks decides which class wins. Only a
 * window that passes them all has its element's facts read and classified. Nothing is kept between
 * calls, so a caller that needs a current answer inspects again.
 */
#include "insert/target_probe.h"

#include "insert/target_rules.h"

namespace quorvel::insert {
namespace {

TargetInfo window_target(platform::WindowHandle window, const std::optional<std::string>& process,
                         bool remote, TargetClass target_class, std::string key) {
  TargetInfo target;
  target.hwnd = window;
  target.process = process;
  target.window_key = window_key(window, process);
  target.remote = remote;
  target.target_class = target_class;
  target.key = std::move(key);
  return target;
}

// A process whose token we cannot read, or that runs above us, is out of reach: pasting
// into it would fail silently (the system drops input to higher integrity levels).
bool is_elevated(platform::Desktop& desktop, platform::ProcessId process) {
  // Without a process id there is nothing to compare, so the window counts as within reach and
  // inspection goes on.
  if (process == 0) return false;
  const auto target = desktop.process_integrity(process);
  if (!target.opened) return true;
  const auto own = desktop.own_integrity();
  if (!own.opened) return false;
  // Both levels must be known and the target's strictly higher; a program at our own level can be
  // pasted into.
  return target.level && own.level && *target.level > *own.level;
}

ElementFacts read_element_facts(platform::Desktop& desktop, platform::AutomationElement& element) {
  ElementFacts facts;
  // A property the element does not answer falls back to 0 or false, so an unanswered enabled
  // query reads as not enabled.
  facts.control_type = element.control_type().value_or(0);
  facts.enabled = element.is_enabled().value_or(false);
  facts.password = element.is_password().value_or(false);
  facts.keyboard_focusable = element.is_keyboard_focusable().value_or(false);
  if (auto name = element.name(); name && !name->empty()) facts.name = std::move(*name);
  facts.native_window = element.native_window().value_or(0);
  facts.multi_line = element.is_multi_line();
  if (facts.native_window != 0) {
    facts.native_class = desktop.class_name(facts.native_window).value_or("");
    facts.native_style = static_cast<std::uint32_t>(desktop.window_style(facts.native_window));
  }
  facts.has_value_pattern = element.has_value_pattern();
  facts.has_text_pattern = element.has_text_pattern();
  if (facts.has_value_pattern) facts.value_read_only = element.value_is_read_only().value_or(false);

  auto runtime_id = element.runtime_id();
  ElementKeyFallback fallback;
  // The substitute identity costs extra queries, so it is gathered only when the runtime id is
  // missing or empty.
  if (!runtime_id || runtime_id->empty()) {
    fallback.native_window = facts.native_window;
    fallback.control_type = facts.control_type;
    fallback.automation_id = element.automation_id().value_or("");
    if (const auto rect = element.bounding_rectangle()) {
      fallback.left = rect->left;
      fallback.top = rect->top;
    }
  }
  facts.element_key = element_key(runtime_id, fallback);
  return facts;
}

}  // namespace

std::optional<std::string> process_file_name(platform::Desktop& desktop,
                                             platform::ProcessId process) {
  if (process == 0) return std::nullopt;
  const auto path = desktop.process_image_path(process);
  if (!path) return std::nullopt;
  return file_name_of_image(*path);
}

std::optional<TopLevelWindow> foreground_top_level(platform::Desktop& desktop) {
  const platform::WindowHandle foreground = desktop.foreground_window();
  if (foreground == 0) return std::nullopt;
  // Focus may sit in a child window; the process is then taken from the root, or from the
  // foreground window itself when no root is reported.
  platform::WindowHandle root = desktop.root_ancestor(foreground);
  if (root == 0) root = foreground;
  return TopLevelWindow{root, desktop.window_thread_process(root).process_id};
}

Inspection inspect(platform::Desktop& desktop, platform::AutomationClient& automation) {
  Inspection out;
  const auto top = foreground_top_level(desktop);
  if (!top) {
    out.target = window_target(0, std::nullopt, false, TargetClass::NoField, none_key(0));
    return out;
  }
  out.process_id = top->process;
  const auto process = process_file_name(desktop, top->process);
  const bool remote = is_remote_window_class(desktop.class_name(top->root).value_or(""));

  // Our own window in front is no target, and this is settled before any integrity or automation
  // query.
  if (top->process == desktop.current_process_id()) {
    out.target = window_target(top->root, process, remote, TargetClass::NoField, none_key(top->root));
    return out;
  }
  if (is_elevated(desktop, top->process)) {
    out.target = window_target(top->root, process, remote, TargetClass::Elevated, none_key(top->root));
    return out;
  }
  // A remote window is judged as a whole without asking automation for an element, so its key
  // comes from the window alone.
  if (remote) {
    out.target = window_target(top->root, process, true, TargetClass::Opaque, window_form_key(top->root));
    out.target.multi_line = true;
    return out;
  }

  auto element = automation.focused_element();
  // Focus can move between the two queries, so an element of another process must not be paired
  // with this window. An element that reports no process compares as 0 and is turned away by any
  // real process id.
  if (!element || element->process_id().value_or(0) != top->process) {
    out.target = window_target(top->root, process, false, TargetClass::NoField, none_key(top->root));
    return out;
  }

  const ElementFacts facts = read_element_facts(desktop, *element);
  auto classified = classify_element(WindowContext{top->root, window_key(top->root, process), process}, facts);
  out.target = std::move(classified.target);
  // Classification works on the copied facts, so the element is still ours to move here. When it
  // is not kept, the result carries the target but no element to read through.
  if (classified.keeps_element) {
    out.element = std::move(element);
    out.field_window = facts.native_window;
    out.read_method = classified.read_method;
  }
  return out;
}

}  // namespace quorvel::insert

/*
 * Turns JSON text into a Scene, or into an error message that says where the mistake is.
 * load_scene_file reads the file and passes its text to parse_scene_text, which parses the JSON
 * and calls parse_scene; from there the parse helpers build processes, windows, fields, clipboard
 * entries and events. The helpers fill in defaults for absent keys and throw at the first mistake,
 * and parse_scene turns the exception into a failed Result. A path string grows on the way down,
 * such as one for an item of "windows", so that the message can point at the place.
 */
#include "platform/fake/scene_loader.h"

#include "common/clipboard_text.h"

#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "platform/fake/scene_reader.h"

namespace quorvel::platform::fake {
namespace {

using namespace scene_json;

// The limits are 64-bit because numbers are read as int64 and narrowed after the range test; the
// largest uint32 would not fit in a signed 32-bit value.
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kU32Max = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();
// 64 MiB: room for the 20 MiB "too large" entries, not for a typo that eats the machine.
constexpr std::int64_t kMaxEntryBytes = 64LL << 20;

// Built on the first call and then shared. The keys are the spellings a scene may use for
// "controlType", and names_of lists them in the error message.
const std::map<std::string, std::int32_t>& control_type_names() {
  static const std::map<std::string, std::int32_t> names{
      {"button", kControlButton}, {"edit", kControlEdit},     {"custom", kControlCustom}, {"group", kControlGroup},
      {"document", kControlDocument}, {"window", kControlWindow}, {"pane", kControlPane}};
  return names;
}

// Must return the same map on each call: parse_formats compares the find() of one call with the
// end() of another, which is valid only within one container.
const std::map<std::string, ClipboardFormat>& standard_format_names() {
  static const std::map<std::string, ClipboardFormat> names{
      {"CF_TEXT", kCfText},   {"CF_BITMAP", kCfBitmap}, {"CF_OEMTEXT", kCfOemText}, {"CF_DIB", kCfDib},
      {"CF_UNICODETEXT", kCfUnicodeText}, {"CF_HDROP", kCfHdrop}, {"CF_LOCALE", kCfLocale}, {"CF_DIBV5", kCfDibV5}};
  return names;
}

// The spellings allowed in a field's "fails" list. The multi-line answer and the two has-pattern
// answers have no entry, since FakeElement reads them without an ElementCall.
const std::map<std::string, ElementCall>& element_call_names() {
  static const std::map<std::string, ElementCall> names{
      {"processId", ElementCall::ProcessId},
      {"controlType", ElementCall::ControlType},
      {"isEnabled", ElementCall::IsEnabled},
      {"isPassword", ElementCall::IsPassword},
      {"isKeyboardFocusable", ElementCall::IsKeyboardFocusable},
      {"name", ElementCall::Name},
      {"automationId", ElementCall::AutomationId},
      {"nativeWindow", ElementCall::NativeWindow},
      {"boundingRectangle", ElementCall::BoundingRectangle},
      {"runtimeId", ElementCall::RuntimeId},
      {"readOnly", ElementCall::ReadOnly},
      {"value", ElementCall::Value},
      {"documentRange", ElementCall::DocumentRange},
      {"selection", ElementCall::Selection}};
  return names;
}

template <typename Map>
std::string names_of(const Map& map) {
  std::string names;
  // A std::map iterates in key order, so the control types read "button, custom, document, edit,
  // group, pane, window". The separator goes before a name, and the first name gets none.
  for (const auto& [name, value] : map) names += (names.empty() ? "" : ", ") + name;
  return names;
}

WindowHandle handle(const Json& object, const char* key, const std::string& path) {
  // An absent key and an explicit 0 both give 0, which stands for no window; callers that need a
  // handle test for 0 themselves. Negative numbers are accepted and converted to the handle type.
  return integer(object, key, path, kI64Min, kI64Max).value_or(0);
}

std::uint16_t virtual_key(const Json& json, const std::string& path) {
  if (json.is_number_integer()) {
    const auto value = json.get<std::int64_t>();
    // A number outside the range is not reported here but falls through to the shared error at the
    // end.
    if (value >= 1 && value <= 254) return static_cast<std::uint16_t>(value);
  } else if (json.is_string()) {
    const std::string name = json.get<std::string>();
    static const std::map<std::string, std::uint16_t> named{
        {"shift", kVkShift}, {"ctrl", kVkControl}, {"control", kVkControl},
        {"alt", kVkMenu},     {"menu", kVkMenu},       {"win", kVkLeftWin}};
    if (auto found = named.find(name); found != named.end()) return found->second;
    // The virtual-key codes of A to Z and 0 to 9 equal their ASCII codes, so "V" gives 0x56.
    // Lower-case letters are refused, because their ASCII codes belong to other keys.
    if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) {
      return static_cast<std::uint16_t>(name[0]);
    }
  }
  fail_at(path, "expected a virtual-key code 1 to 254, an upper-case letter, a digit, or shift, ctrl, alt, win");
}

// Nullopt is returned for "unreadable" alone, and it comes with readable set to false; a wrong
// value throws instead.
std::optional<std::uint32_t> integrity(const Json& object, const std::string& path, bool& readable) {
  readable = true;
  auto found = object.find("integrity");
  // A process that says nothing about its integrity gets the medium level.
  if (found == object.end()) return kIntegrityMedium;
  const std::string where = child(path, "integrity");
  if (found->is_string()) {
    const std::string name = found->get<std::string>();
    if (name == "low") return kIntegrityLow;
    if (name == "medium") return kIntegrityMedium;
    if (name == "high") return kIntegrityHigh;
    if (name == "system") return kIntegritySystem;
    if (name == "unreadable") {
      readable = false;
      return std::nullopt;
    }
  } else if (found->is_number_integer()) {
    // The key was found above, so there is a value to dereference. A fraction such as 1.5 does not
    // get here; it ends at the error below.
    return static_cast<std::uint32_t>(*integer(object, "integrity", path, 0, kU32Max));
  }
  fail_at(where, "expected low, medium, high, system, unreadable or a number");
}

FakeProcess parse_process(const Json& json, const std::string& path) {
  object_at(json, path);
  only_keys(json, path, {"id", "image", "canOpen", "integrity"});
  FakeProcess process;
  // Ids start at 1 because 0 means "no process" elsewhere, for instance in a window without one.
  auto id = integer(json, "id", path, 1, kU32Max);
  if (!id) fail_at(path, "missing \"id\"");
  process.id = static_cast<ProcessId>(*id);
  // The default path carries the id, so processes stay distinguishable: process 7 becomes
  // C:\Programs\program7.exe.
  process.image_path = string(json, "image", path).value_or("C:\\Programs\\program" + std::to_string(*id) + ".exe");
  process.can_open = boolean(json, "canOpen", path).value_or(true);
  bool readable = true;
  process.integrity = integrity(json, path, readable);
  return process;
}

// The format decides how "text" becomes bytes, so it must be settled before this is called. A
// registered format arrives here as 0 and gets its text as plain bytes with no terminator.
std::string entry_bytes(const Json& json, ClipboardFormat format, const std::string& path) {
  const bool has_text = json.contains("text"), has_hex = json.contains("hex"), has_size = json.contains("size"),
             has_u32 = json.contains("uint32");
  // The bools add up as integers: "text" together with "hex" makes 2, none of the four makes 0,
  // and both are refused. The code below relies on exactly one being present.
  if (has_text + has_hex + has_size + has_u32 != 1) fail_at(path, "give exactly one of \"text\", \"hex\", \"size\", \"uint32\"");
  if (has_text) {
    const std::string text = *string(json, "text", path);
    if (format == kCfUnicodeText) return clipboard_text::encode(utf16(text));
    // The NUL is appended as a string of length one, because adding the literal "\0" would append
    // nothing.
    if (format == kCfText || format == kCfOemText) return text + std::string(1, '\0');
    return text;
  }
  // Filler for entries where the length matters and the content does not. The upper limit is
  // checked before the memory is taken, and 0 gives an empty entry.
  if (has_size) return std::string(static_cast<std::size_t>(*integer(json, "size", path, 0, kMaxEntryBytes)), 'Z');
  if (has_u32) {
    const auto value = static_cast<std::uint32_t>(*integer(json, "uint32", path, 0, kU32Max));
    std::string bytes(4, '\0');
    // Lowest byte first, whatever the byte order of the host: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
  }
  const std::string hex = *string(json, "hex", path);
  const auto nibble = [&](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    fail_at(child(path, "hex"), "expected pairs of hexadecimal digits");
  };
  // Has to come before the loop, which reads two digits at a time and would otherwise pair the
  // last digit with the string's end.
  if (hex.size() % 2 != 0) fail_at(child(path, "hex"), "expected pairs of hexadecimal digits");
  std::string bytes;
  // "4a" gives 4 * 16 + 10 = 74. An empty string is accepted and gives an empty entry.
  for (std::size_t i = 0; i < hex.size(); i += 2) bytes += static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1]));
  return bytes;
}

std::vector<SceneClipboardEntry> parse_formats(const Json& json, const std::string& path) {
  array_at(json, path);
  std::vector<SceneClipboardEntry> entries;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const std::string where = item(path, i);
    const Json& entry = object_at(json[i], where);
    only_keys(entry, where, {"format", "text", "hex", "size", "uint32"});
    SceneClipboardEntry parsed;
    auto format = entry.find("format");
    if (format == entry.end()) fail_at(where, "missing \"format\"");
    if (format->is_string()) {
      const std::string name = format->get<std::string>();
      // A registered format is stored as format 0 plus its name, so an empty name would leave the
      // entry with neither.
      if (name.empty()) fail_at(child(where, "format"), "expected a format name or id");
      auto standard = standard_format_names().find(name);
      if (standard != standard_format_names().end()) {
        // Either the id or the registered name gets set, not both. The match is case-sensitive, so
        // "cf_text" is taken as the name of a registered format.
        parsed.format = standard->second;
      } else {
        parsed.registered_name = name;
      }
    } else {
      // Starts at 1, since 0 marks an entry that goes by its registered name.
      parsed.format = static_cast<ClipboardFormat>(*integer(entry, "format", where, 1, 0xFFFF));
    }
    parsed.bytes = entry_bytes(entry, parsed.format, where);
    entries.push_back(std::move(parsed));
  }
  return entries;
}

PasteBehaviour parse_paste(const Json& json, const std::string& path) {
  PasteBehaviour paste;
  if (json.is_string()) {
    const std::string name = json.get<std::string>();
    // "accept" is the default-constructed behaviour, with nothing changed.
    if (name == "accept") return paste;
    if (name == "ignore") {
      paste.ignore = true;
      return paste;
    }
    fail_at(path, "expected \"accept\", \"ignore\" or an object");
  }
  object_at(json, path);
  only_keys(json, path, {"ignore", "replaceWith", "lineBreaks", "append", "maxLength", "reformat", "delayMs", "recreate"});
  paste.ignore = boolean(json, "ignore", path).value_or(false);
  // An absent key leaves the member untouched, which keeps "not given" apart from an empty
  // replacement text.
  if (auto text = string(json, "replaceWith", path)) paste.replace_with = utf16(*text);
  if (auto breaks = string(json, "lineBreaks", path)) {
    if (*breaks == "lf") {
      paste.line_breaks = PasteBehaviour::LineBreaks::Lf;
    } else if (*breaks == "crlf") {
      paste.line_breaks = PasteBehaviour::LineBreaks::CrLf;
    } else {
      fail_at(child(path, "lineBreaks"), "expected \"lf\" or \"crlf\"");
    }
  }
  if (auto append = string(json, "append", path)) paste.append = utf16(*append);
  if (auto max = integer(json, "maxLength", path, 0, kU32Max)) paste.max_length = static_cast<std::size_t>(*max);
  if (auto reformat = json.find("reformat"); reformat != json.end()) {
    const std::string where = child(path, "reformat");
    object_at(*reformat, where);
    only_keys(*reformat, where, {"from", "to"});
    auto from = string(*reformat, "from", where);
    auto to = string(*reformat, "to", where);
    // "from" must hold something to search for. "to" may be empty, but it has to be written out.
    if (!from || from->empty() || !to) fail_at(where, "expected {\"from\": non-empty text, \"to\": text}");
    paste.reformat = std::make_pair(utf16(*from), utf16(*to));
  }
  // At most 3,600,000 ms, which is one hour; absent means no delay.
  paste.delay_ms = static_cast<std::uint32_t>(integer(json, "delayMs", path, 0, 3'600'000).value_or(0));
  paste.recreate = boolean(json, "recreate", path).value_or(false);
  return paste;
}

// The length is the text's size in UTF-16 units, so the text has to be converted before this is
// called. The order of the two ends is not checked: [3, 1] is kept as written, and
// read_text_pattern sorts it on reading.
std::optional<TextSelection> selection(const Json& object, const std::string& path, std::size_t length) {
  auto found = object.find("selection");
  if (found == object.end()) return std::nullopt;
  const std::string where = child(path, "selection");
  const auto in_text = [&](const Json& v) {
    // The type is tested first, because get on a string would throw the JSON library's own error,
    // without the path. The end of the text counts as inside: in "abc" position 3 is valid and 4
    // is not.
    return v.is_number_integer() && v.get<std::int64_t>() >= 0 &&
           static_cast<std::uint64_t>(v.get<std::int64_t>()) <= length;
  };
  // The size test has to precede the two index accesses, which short-circuiting makes sure of.
  if (!found->is_array() || found->size() != 2 || !in_text((*found)[0]) || !in_text((*found)[1])) {
    fail_at(where, "expected [start, end], each from 0 to the text's length " + std::to_string(length) +
                       " in UTF-16 units");
  }
  return TextSelection{(*found)[0].get<std::size_t>(), (*found)[1].get<std::size_t>()};
}

// Serves both a window's initial field and the field of a "focusField" event. The window handle is
// used just for the default runtime id.
FakeField parse_field(const Json& json, const std::string& path, WindowHandle window) {
  object_at(json, path);
  only_keys(json, path, {"controlType", "enabled", "password", "keyboardFocusable", "name", "automationId",
                         "nativeWindow", "multiLine", "rect", "runtimeId", "process", "valuePattern", "readOnly", "textPattern",
                         "text", "selection", "paste", "fails"});
  FakeField field;
  if (auto type = json.find("controlType"); type != json.end()) {
    if (type->is_string()) {
      auto known = control_type_names().find(type->get<std::string>());
      if (known == control_type_names().end()) {
        fail_at(child(path, "controlType"), "expected a number or one of " + names_of(control_type_names()));
      }
      field.control_type = known->second;
    } else {
      field.control_type = static_cast<std::int32_t>(*integer(json, "controlType", path, kI32Min, kI32Max));
    }
  }
  // An empty object gives an ordinary input field: enabled, focusable, writable, with both
  // patterns, no text and no password flag.
  field.enabled = boolean(json, "enabled", path).value_or(true);
  field.password = boolean(json, "password", path).value_or(false);
  field.keyboard_focusable = boolean(json, "keyboardFocusable", path).value_or(true);
  field.name = string(json, "name", path).value_or("");
  field.automation_id = string(json, "automationId", path).value_or("");
  field.native_window = handle(json, "nativeWindow", path);
  // No default is filled in here: when the key is absent the member stays unset, and is_multi_line
  // then answers nullopt.
  field.multi_line = boolean(json, "multiLine", path);
  field.rect = rect(json, "rect", path).value_or(Rect{});
  if (auto id = json.find("runtimeId"); id != json.end()) {
    const std::string where = child(path, "runtimeId");
    array_at(*id, where);
    for (std::size_t i = 0; i < id->size(); ++i) {
      const Json& part = (*id)[i];
      // The range is tested on the 64-bit value, before the cast below could cut it down.
      if (!part.is_number_integer() || part.get<std::int64_t>() < kI32Min || part.get<std::int64_t>() > kI32Max) {
        fail_at(item(where, i), "expected a 32-bit whole number");
      }
      field.runtime_id.push_back(static_cast<std::int32_t>(part.get<std::int64_t>()));
    }
  } else {
    // A fresh UIA-like id per window: 42, the handle's low 32 bits, 4, 5.
    field.runtime_id = {42, static_cast<std::int32_t>(window & 0xFFFFFFFF), 4, 5};
  }
  // Set just when the key is present, so that a field can name a process other than its window's.
  if (auto process = integer(json, "process", path, 0, kU32Max)) field.process = static_cast<ProcessId>(*process);
  field.value_pattern = boolean(json, "valuePattern", path).value_or(true);
  field.read_only = boolean(json, "readOnly", path).value_or(false);
  field.text_pattern = boolean(json, "textPattern", path).value_or(true);
  field.text = utf16(string(json, "text", path).value_or(""));
  // Depends on the text set one step earlier. Without a selection the caret goes to the end:
  // "hello" gives 5 to 5.
  field.selection = selection(json, path, field.text.size()).value_or(TextSelection{field.text.size(), field.text.size()});
  if (auto paste = json.find("paste"); paste != json.end()) field.paste = parse_paste(*paste, child(path, "paste"));
  if (auto fails = json.find("fails"); fails != json.end()) {
    const std::string where = child(path, "fails");
    array_at(*fails, where);
    for (std::size_t i = 0; i < fails->size(); ++i) {
      const Json& name = (*fails)[i];
      // An entry that is not a string is treated as an unknown name, so both get the same message
      // with the list of valid ones.
      auto known = name.is_string() ? element_call_names().find(name.get<std::string>()) : element_call_names().end();
      if (known == element_call_names().end()) {
        fail_at(item(where, i), "expected one of " + names_of(element_call_names()));
      }
      field.failing.insert(known->second);
    }
  }
  return field;
}

// Handle 0 is refused because it stands for "none" in the parent, foreground and caret entries.
FakeWindow parse_window(const Json& json, const std::string& path) {
  object_at(json, path);
  only_keys(json, path, {"handle", "parent", "process", "thread", "class", "title", "style", "rect", "hung", "caret", "field"});
  FakeWindow window;
  window.handle = handle(json, "handle", path);
  if (window.handle == 0) fail_at(path, "missing \"handle\" (a non-zero whole number)");
  window.parent = handle(json, "parent", path);
  window.process = static_cast<ProcessId>(integer(json, "process", path, 0, kU32Max).value_or(0));
  // A child window may leave its process out; a window without a parent has to name one.
  if (window.parent == 0 && window.process == 0) fail_at(path, "a top-level window needs \"process\"");
  window.thread = static_cast<ThreadId>(integer(json, "thread", path, 0, kU32Max).value_or(0));
  window.class_name = string(json, "class", path).value_or("");
  window.title = string(json, "title", path).value_or("");
  window.style = static_cast<std::uint64_t>(integer(json, "style", path, 0, kI64Max).value_or(0));
  window.rect = rect(json, "rect", path).value_or(Rect{});
  window.hung = boolean(json, "hung", path).value_or(false);
  if (auto caret = json.find("caret"); caret != json.end()) {
    const std::string where = child(path, "caret");
    object_at(*caret, where);
    only_keys(*caret, where, {"window", "rect"});
    window.caret = FakeCaret{handle(*caret, "window", where), rect(*caret, "rect", where).value_or(Rect{})};
    // A caret that names no window belongs to the window it is written under.
    if (window.caret->window == 0) window.caret->window = window.handle;
  }
  // The handle must already be set, since a field without "runtimeId" builds its id from it.
  if (auto field = json.find("field"); field != json.end()) window.field = parse_field(*field, child(path, "field"), window.handle);
  return window;
}

// A new kind of event needs an entry in the name table and a case in the switch, where its allowed
// keys are listed.
TimelineEvent parse_event(const Json& json, const std::string& path) {
  using Kind = TimelineEvent::Kind;
  static const std::map<std::string, Kind> kinds{
      {"keyDown", Kind::KeyDown},          {"keyUp", Kind::KeyUp},
      {"setClipboard", Kind::SetClipboard}, {"clearClipboard", Kind::ClearClipboard},
      {"holdClipboard", Kind::HoldClipboard}, {"releaseClipboard", Kind::ReleaseClipboard},
      {"closeWindow", Kind::CloseWindow},  {"foreground", Kind::Foreground},
      {"focusField", Kind::FocusField},    {"recreateField", Kind::RecreateField},
      {"setFieldText", Kind::SetFieldText}, {"hang", Kind::Hang}};
  object_at(json, path);
  TimelineEvent event;
  // Read first, because the "until" of a holdClipboard event is compared with it.
  auto at = integer(json, "at", path, 0, kI64Max);
  if (!at) fail_at(path, "missing \"at\" (milliseconds from the start)");
  event.at_ms = static_cast<std::uint64_t>(*at);
  auto name = string(json, "do", path);
  // A missing "do" is handled like an unknown one. Past the check below, name is sure to hold a
  // value, which need_window and the messages rely on.
  auto kind = name ? kinds.find(*name) : kinds.end();
  if (kind == kinds.end()) fail_at(child(path, "do"), "expected one of " + names_of(kinds));
  event.kind = kind->second;
  const auto need_window = [&] {
    event.window = handle(json, "window", path);
    if (event.window == 0) fail_at(path, "\"" + *name + "\" needs \"window\"");
  };
  // The allowed keys differ from kind to kind, so they are checked inside the cases and not once
  // at the top.
  switch (event.kind) {
    case Kind::KeyDown:
    case Kind::KeyUp:
      only_keys(json, path, {"at", "do", "key"});
      if (!json.contains("key")) fail_at(path, "\"" + *name + "\" needs \"key\"");
      event.key = virtual_key(json["key"], child(path, "key"));
      break;
    case Kind::SetClipboard:
      only_keys(json, path, {"at", "do", "formats"});
      if (!json.contains("formats")) fail_at(path, "\"setClipboard\" needs \"formats\"");
      event.formats = parse_formats(json["formats"], child(path, "formats"));
      break;
    case Kind::ClearClipboard:
    case Kind::ReleaseClipboard:
      only_keys(json, path, {"at", "do"});
      break;
    case Kind::HoldClipboard:
      only_keys(json, path, {"at", "do", "until"});
      if (auto until = integer(json, "until", path, 0, kI64Max)) {
        // An "until" equal to "at" is accepted. Without the key, until_ms stays empty.
        if (static_cast<std::uint64_t>(*until) < event.at_ms) fail_at(child(path, "until"), "is before \"at\"");
        event.until_ms = static_cast<std::uint64_t>(*until);
      }
      break;
    case Kind::CloseWindow:
      only_keys(json, path, {"at", "do", "window", "foregroundAfter"});
      need_window();
      // Stays 0 when the scene names no window to take the front.
      event.foreground_after = handle(json, "foregroundAfter", path);
      break;
    case Kind::Foreground:
    case Kind::RecreateField:
      only_keys(json, path, {"at", "do", "window"});
      need_window();
      break;
    case Kind::FocusField:
      only_keys(json, path, {"at", "do", "window", "field"});
      need_window();
      if (!json.contains("field")) fail_at(path, "\"focusField\" needs \"field\"");
      // need_window has to run first, as the field's default runtime id is built from
      // event.window.
      event.field = parse_field(json["field"], child(path, "field"), event.window);
      break;
    // The braces give text a scope of its own; without them the jump to the next case label would
    // skip its initialisation and not compile.
    case Kind::SetFieldText: {
      only_keys(json, path, {"at", "do", "window", "text", "selection"});
      need_window();
      auto text = string(json, "text", path);
      if (!text) fail_at(path, "\"setFieldText\" needs \"text\"");
      event.text = utf16(*text);
      // Left unset when absent, unlike in parse_field, where a missing selection becomes a caret
      // at the end of the text.
      event.selection = selection(json, path, event.text.size());
      break;
    }
    case Kind::Hang:
      only_keys(json, path, {"at", "do", "window", "hung"});
      need_window();
      // A bare "hang" starts the hang; "hung": false ends it.
      event.hung = boolean(json, "hung", path).value_or(true);
      break;
  }
  return event;
}

// Top-level keys are read with an empty path, so messages about them start at the key itself.
Scene parse(const Json& json) {
  object_at(json, "scene");
  only_keys(json, "", {"self", "processes", "windows", "foreground", "keysDown", "clipboard", "sendInputInserts",
                       "setForeground", "automation", "timeline"});
  Scene scene;
  scene.self_process = static_cast<ProcessId>(integer(json, "self", "", 1, kU32Max).value_or(100));
  if (auto list = json.find("processes"); list != json.end()) {
    array_at(*list, "processes");
    std::map<ProcessId, bool> seen;
    for (std::size_t i = 0; i < list->size(); ++i) {
      FakeProcess process = parse_process((*list)[i], item("processes", i));
      // Looking up a new id inserts it as false, so its first appearance passes and a second one
      // is refused.
      if (seen[process.id]) fail_at(item("processes", i), "process " + std::to_string(process.id) + " is listed twice");
      seen[process.id] = true;
      scene.processes.push_back(std::move(process));
    }
  }
  if (auto list = json.find("windows"); list != json.end()) {
    array_at(*list, "windows");
    std::map<WindowHandle, bool> seen;
    for (std::size_t i = 0; i < list->size(); ++i) {
      FakeWindow window = parse_window((*list)[i], item("windows", i));
      // Handles must be unique, because other entries refer to windows by handle alone.
      if (seen[window.handle]) fail_at(item("windows", i), "window " + std::to_string(window.handle) + " is listed twice");
      seen[window.handle] = true;
      scene.windows.push_back(std::move(window));
    }
  }
  scene.foreground = handle(json, "foreground", "");
  if (auto keys = json.find("keysDown"); keys != json.end()) {
    array_at(*keys, "keysDown");
    for (std::size_t i = 0; i < keys->size(); ++i) scene.keys_down.push_back(virtual_key((*keys)[i], item("keysDown", i)));
  }
  if (auto clipboard = json.find("clipboard"); clipboard != json.end()) {
    object_at(*clipboard, "clipboard");
    only_keys(*clipboard, "clipboard", {"sequence", "formats"});
    // Counts from 1 unless the scene sets another start; 0 is refused.
    scene.clipboard_sequence = static_cast<std::uint32_t>(integer(*clipboard, "sequence", "clipboard", 1, kU32Max).value_or(1));
    if (clipboard->contains("formats")) scene.clipboard = parse_formats((*clipboard)["formats"], "clipboard.formats");
  }
  // The range matches the four key events of Ctrl+V, so a scene can ask for a partial insertion,
  // such as 2.
  scene.send_input_inserts = static_cast<std::uint32_t>(integer(json, "sendInputInserts", "", 0, 4).value_or(4));
  if (auto policy = json.find("setForeground"); policy != json.end()) {
    object_at(*policy, "setForeground");
    only_keys(*policy, "setForeground", {"granted", "delayMs"});
    scene.set_foreground_granted = boolean(*policy, "granted", "setForeground").value_or(true);
    scene.set_foreground_delay_ms =
        static_cast<std::uint32_t>(integer(*policy, "delayMs", "setForeground", 0, 3'600'000).value_or(0));
  }
  scene.automation_available = boolean(json, "automation", "").value_or(true);
  if (auto timeline = json.find("timeline"); timeline != json.end()) {
    array_at(*timeline, "timeline");
    // Events keep the order in which the scene lists them; nothing here sorts them by time.
    for (std::size_t i = 0; i < timeline->size(); ++i) scene.timeline.push_back(parse_event((*timeline)[i], item("timeline", i)));
  }
  return scene;
}

}  // namespace

// The boundary where the helpers' exceptions end. SceneError comes from the scene checks,
// Json::exception from the JSON library's own typed access, and both become a failed Result with
// their message.
Result<Scene> parse_scene(const Json& json) {
  try {
    return parse(json);
  } catch (const SceneError& error) {
    return fail(error.what());
  } catch (const Json::exception& error) {
    return fail(error.what());
  }
}

// Parsing has its own try block so that a syntax error is marked as invalid JSON, apart from a
// well-formed scene with wrong content.
Result<Scene> parse_scene_text(std::string_view text) {
  Json json;
  try {
    json = Json::parse(text);
  } catch (const Json::exception& error) {  // also a number too large for a double
    return fail(std::string("not valid JSON: ") + error.what());
  }
  return parse_scene(json);
}

Result<Scene> load_scene_file(const std::string& path) {
  // Binary mode keeps Windows from translating line ends, so the parser sees the bytes as they are
  // on disk.
  std::ifstream file(path, std::ios::binary);
  if (!file) return fail("scene " + path + ": cannot be read");
  std::stringstream text;
  text << file.rdbuf();
  if (file.bad()) return fail("scene " + path + ": cannot be read");
  auto scene = parse_scene_text(text.str());
  // Puts the file's path before the inner message, which knows just the place within the JSON.
  if (!scene) return fail("scene " + path + ": " + scene.error());
  return scene;
}

}  // namespace quorvel::platform::fake

/*
 * Presents accessibles on the AT-SPI bus through the platform-neutral automation interface.
 * AtspiAutomation hands out a client, the client asks the hub for the focused accessible, and the
 * resulting element turns each question into bus calls made when it is asked. Most reads first
 * fetch the element's states, so a defunct or unreachable accessible gives nullopt instead of
 * stale data. Text arrives as UTF-8 with offsets counted in characters, and both are converted to
 * UTF-16 before they leave. Clients and elements borrow the hub and its bus, so these must outlive
 * them.
 */
#include "platform/linux/atspi_automation.h"

#include <algorithm>
#include <string>

#include "common/utf8.h"

namespace quorvel::platform::linux_desktop {
namespace {

// Each read is one bounded call on the accessibility bus; an element whose program has
// gone (or says it is defunct) fails its reads, as a live element does.
class AtspiElement final : public AutomationElement {
 public:
  AtspiElement(AtspiBus& bus, AccessibleRef object) : bus_(bus), object_(std::move(object)) {}

  std::optional<ProcessId> process_id() override {
    if (is_gone()) return std::nullopt;
    return bus_.process_id(object_);
  }

  std::optional<std::int32_t> control_type() override {
    if (is_gone()) return std::nullopt;
    const auto role = bus_.role(object_);
    if (!role) return std::nullopt;
    // Two kinds of "nothing" stay apart here: nullopt means the role could not be read, while 0
    // means it was read but has no mapping.
    return control_type_of_role(static_cast<AtspiRole>(*role));
  }

  std::optional<bool> is_enabled() override {
    const auto bits = live_states();
    if (!bits) return std::nullopt;
    // Both states are required: a widget that reports ENABLED without SENSITIVE does not count as
    // enabled.
    return has(*bits, ATSPI_STATE_ENABLED) && has(*bits, ATSPI_STATE_SENSITIVE);
  }

  std::optional<bool> is_password() override {
    if (is_gone()) return std::nullopt;
    const auto role = bus_.role(object_);
    if (!role) return std::nullopt;
    return *role == ATSPI_ROLE_PASSWORD_TEXT;
  }

  std::optional<bool> is_keyboard_focusable() override {
    const auto bits = live_states();
    if (!bits) return std::nullopt;
    return has(*bits, ATSPI_STATE_FOCUSABLE);
  }

  std::optional<std::string> name() override {
    if (is_gone()) return std::nullopt;
    return bus_.string_property(object_, "Accessible", "Name");
  }

  std::optional<std::string> automation_id() override {
    if (is_gone()) return std::nullopt;
    // An accessible that passed the check above but yields no AccessibleId gives an empty string,
    // not nullopt, so a missing id is not taken for a lost element.
    return bus_.string_property(object_, "Accessible", "AccessibleId").value_or("");
  }

  std::optional<bool> is_multi_line() override {
    const auto bits = live_states();
    if (!bits) return std::nullopt;
    // SINGLE_LINE wins if both states are set. With neither set the answer is unknown, which
    // callers must not read as false.
    if (has(*bits, ATSPI_STATE_SINGLE_LINE)) return false;
    if (has(*bits, ATSPI_STATE_MULTI_LINE)) return true;
    return std::nullopt;
  }

  // Accessibles have no X window of their own.
  std::optional<WindowHandle> native_window() override { return WindowHandle{0}; }

  std::optional<Rect> bounding_rectangle() override {
    if (is_gone()) return std::nullopt;
    GVariant* reply =
        bus_.call(object_, "Component", "GetExtents", g_variant_new("(u)", ATSPI_COORD_TYPE_SCREEN), "((iiii))");
    if (reply == nullptr) return std::nullopt;
    gint32 x = 0, y = 0, width = 0, height = 0;
    g_variant_get(reply, "((iiii))", &x, &y, &width, &height);
    g_variant_unref(reply);
    // AT-SPI gives origin and size, Rect wants edges: x 10, y 20, width 300, height 40 becomes
    // {10, 20, 310, 60}.
    return Rect{x, y, x + width, y + height};
  }

  // Computed from the stored reference without a bus call, so it still answers after the program
  // has gone.
  std::optional<std::vector<std::int32_t>> runtime_id() override {
    if (object_.empty()) return std::nullopt;
    return runtime_id_of(object_.bus_name, object_.path);
  }

  // The value pattern stands for an editable text (its value is the text) or a value.
  bool has_value_pattern() override { return has_interface("EditableText") || has_interface("Value"); }

  bool has_text_pattern() override { return has_interface("Text"); }

  std::optional<bool> value_is_read_only() override {
    if (!has_value_pattern()) return std::nullopt;
    const auto bits = live_states();
    if (!bits) return std::nullopt;
    return !has(*bits, ATSPI_STATE_EDITABLE);
  }

  std::optional<std::u16string> value() override {
    if (is_gone()) return std::nullopt;
    // EditableText takes precedence over Value. If its text cannot be read the result is nullopt,
    // even where the object also implements Value.
    if (has_interface("EditableText")) {
      auto text = whole_text();
      if (!text) return std::nullopt;
      return utf8::to_utf16(*text);
    }
    if (!has_interface("Value")) return std::nullopt;
    auto text = bus_.string_property(object_, "Value", "Text");
    if (!text) return std::nullopt;
    return utf8::to_utf16(*text);
  }

  std::optional<TextPatternReading> read_text_pattern() override {
    if (is_gone()) return std::nullopt;
    auto text = whole_text();
    if (!text) return std::nullopt;
    TextPatternReading reading;
    reading.text = utf8::to_utf16(*text);
    GVariant* count = bus_.call(object_, "Text", "GetNSelections", nullptr, "(i)");
    gint32 selections = 0;
    if (count) {
      g_variant_get(count, "(i)", &selections);
      g_variant_unref(count);
    }
    // Just the first selection, index 0, is reported. The caret is consulted when the program says
    // there are no selections, not when a call fails; after a failure reading.selection is left as
    // it was constructed.
    if (count && selections > 0) {
      if (GVariant* range = bus_.call(object_, "Text", "GetSelection", g_variant_new("(i)", 0), "(ii)")) {
        gint32 start = 0, end = 0;
        g_variant_get(range, "(ii)", &start, &end);
        g_variant_unref(range);
        // Start and end are put in order first, since the pair may come back reversed. Offsets are
        // characters: in a text of "a", an emoji outside the BMP and "b", characters 1 to 2 become
        // UTF-16 units 1 to 3.
        reading.selection = TextSelection{utf16_offset(*text, std::min(start, end)),
                                          utf16_offset(*text, std::max(start, end))};
      }
    } else if (count) {
      if (const auto caret = bus_.int_property(object_, "Text", "CaretOffset"); caret && *caret >= 0) {
        const std::size_t at = utf16_offset(*text, *caret);
        reading.selection = TextSelection{at, at};
      }
    }
    return reading;
  }

 private:
  static bool has(std::uint64_t bits, int state) { return ((bits >> state) & 1) != 0; }

  // The element's states, nullopt when it cannot be read or says it is gone.
  std::optional<std::uint64_t> live_states() {
    const auto bits = bus_.states(object_);
    if (!bits || has(*bits, ATSPI_STATE_DEFUNCT)) return std::nullopt;
    return bits;
  }

  bool is_gone() { return !live_states().has_value(); }

  bool has_interface(const char* name) {
    // A failed read leaves the cache empty, so the next question asks the bus again; a successful
    // one is kept for the life of this element.
    if (!interfaces_) interfaces_ = bus_.interfaces(object_);
    return interfaces_ && std::find(interfaces_->begin(), interfaces_->end(), name) != interfaces_->end();
  }

  std::optional<std::string> whole_text() {
    // An end offset of -1 asks for everything up to the end of the text.
    GVariant* reply = bus_.call(object_, "Text", "GetText", g_variant_new("(ii)", 0, -1), "(s)");
    if (reply == nullptr) return std::nullopt;
    const gchar* text = nullptr;
    g_variant_get(reply, "(&s)", &text);
    // "&s" lends a pointer into the reply, so the text must be copied before the reply is
    // released.
    std::string copy = text ? text : "";
    g_variant_unref(reply);
    return copy;
  }

  AtspiBus& bus_;
  AccessibleRef object_;
  // What an object implements does not change while it lives.
  std::optional<std::vector<std::string>> interfaces_;
};

class AtspiClient final : public AutomationClient {
 public:
  explicit AtspiClient(AtspiHub& hub) : hub_(hub) {}
  std::unique_ptr<AutomationElement> focused_element() override {
    auto focused = hub_.focused_element();
    if (!focused) return nullptr;
    return std::make_unique<AtspiElement>(hub_.bus(), std::move(*focused));
  }

 private:
  AtspiHub& hub_;
};

std::int32_t fold(std::string_view text) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  // The multiplication is meant to wrap modulo 2^32, which unsigned arithmetic guarantees. Reading
  // bytes as unsigned char keeps those from 0x80 up from being sign-extended into the hash.
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return static_cast<std::int32_t>(hash);
}

}  // namespace

Result<std::unique_ptr<AutomationClient>> AtspiAutomation::create_client() {
  // The client gets a plain reference to the hub and does not extend its life.
  return std::unique_ptr<AutomationClient>(std::make_unique<AtspiClient>(*hub_));
}

// Password fields map to the same type as plain entries; is_password is what tells them apart.
// Role numbers without a case here fall through to 0.
std::int32_t control_type_of_role(AtspiRole role) {
  switch (role) {
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_SPIN_BUTTON:
      return kControlEdit;
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_PARAGRAPH:
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_DOCUMENT_FRAME:
    case ATSPI_ROLE_DOCUMENT_EMAIL:
    case ATSPI_ROLE_TERMINAL:
      return kControlDocument;
    case ATSPI_ROLE_PUSH_BUTTON:
    case ATSPI_ROLE_TOGGLE_BUTTON:
      return kControlButton;
    case ATSPI_ROLE_CANVAS:
    case ATSPI_ROLE_DRAWING_AREA:
    case ATSPI_ROLE_EMBEDDED:
      return kControlCustom;
    case ATSPI_ROLE_GROUPING:
      return kControlGroup;
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_DIALOG:
      return kControlWindow;
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_FILLER:
      return kControlPane;
    default:
      return 0;
  }
}

std::vector<std::int32_t> runtime_id_of(std::string_view bus_name, std::string_view path) {
  return {fold(bus_name), fold(path)};
}

std::size_t utf16_offset(std::string_view text, long characters) {
  std::size_t units = 0;
  long seen = 0;
  // Walks one character per turn, taking its byte length from the lead byte. A four-byte character
  // needs a surrogate pair and adds 2 units, shorter ones add 1. For characters of 1, 2 and 4
  // bytes, offset 3 gives 1 + 1 + 2 = 4. A negative offset never enters the loop and gives 0.
  for (std::size_t i = 0; i < text.size() && seen < characters; ++seen) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    units += length == 4 ? 2 : 1;
    i += length;
  }
  return units;
}

}  // namespace quorvel::platform::linux_desktop

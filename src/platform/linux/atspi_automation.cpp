#include "platform/linux/atspi_automation.h"

#include <algorithm>
#include <string>

#include "common/utf8.h"

namespace quorvel::platform::linux_desktop {
namespace {

// GLib strings handed out by libatspi: copied, then freed.
std::optional<std::string> take_string(gchar* text, GError* error) {
  if (error) {
    g_error_free(error);
    if (text) g_free(text);
    return std::nullopt;
  }
  if (text == nullptr) return std::nullopt;
  std::string copy = text;
  g_free(text);
  return copy;
}

bool is_gone(AtspiAccessible* accessible) { return has_state(accessible, ATSPI_STATE_DEFUNCT); }

class AtspiElement final : public AutomationElement {
 public:
  AtspiElement(AtspiHub& hub, AtspiAccessible* accessible) : hub_(hub), accessible_(accessible) {}
  ~AtspiElement() override {
    AtspiAccessible* accessible = accessible_;
    hub_.post([accessible] { g_object_unref(accessible); });
  }

  std::optional<ProcessId> process_id() override {
    return on_hub<ProcessId>([](AtspiAccessible* a) -> std::optional<ProcessId> {
      GError* error = nullptr;
      const guint pid = atspi_accessible_get_process_id(a, &error);
      if (error) {
        g_error_free(error);
        return std::nullopt;
      }
      return static_cast<ProcessId>(pid);
    });
  }

  std::optional<std::int32_t> control_type() override {
    return on_hub<std::int32_t>([](AtspiAccessible* a) -> std::optional<std::int32_t> {
      GError* error = nullptr;
      const AtspiRole role = atspi_accessible_get_role(a, &error);
      if (error) {
        g_error_free(error);
        return std::nullopt;
      }
      return control_type_of_role(role);
    });
  }

  std::optional<bool> is_enabled() override {
    return on_hub<bool>([](AtspiAccessible* a) -> std::optional<bool> {
      return has_state(a, ATSPI_STATE_ENABLED) && has_state(a, ATSPI_STATE_SENSITIVE);
    });
  }

  std::optional<bool> is_password() override {
    return on_hub<bool>([](AtspiAccessible* a) -> std::optional<bool> {
      GError* error = nullptr;
      const AtspiRole role = atspi_accessible_get_role(a, &error);
      if (error) {
        g_error_free(error);
        return std::nullopt;
      }
      return role == ATSPI_ROLE_PASSWORD_TEXT;
    });
  }

  std::optional<bool> is_keyboard_focusable() override {
    return on_hub<bool>([](AtspiAccessible* a) -> std::optional<bool> { return has_state(a, ATSPI_STATE_FOCUSABLE); });
  }

  std::optional<std::string> name() override {
    return on_hub<std::string>([](AtspiAccessible* a) {
      GError* error = nullptr;
      return take_string(atspi_accessible_get_name(a, &error), error);
    });
  }

  std::optional<std::string> automation_id() override {
    return on_hub<std::string>([](AtspiAccessible* a) -> std::optional<std::string> {
      GError* error = nullptr;
      return take_string(atspi_accessible_get_accessible_id(a, &error), error).value_or("");
    });
  }

  // Accessibles have no X window of their own.
  std::optional<WindowHandle> native_window() override { return WindowHandle{0}; }

  std::optional<Rect> bounding_rectangle() override {
    return on_hub<Rect>([](AtspiAccessible* a) -> std::optional<Rect> {
      AtspiComponent* component = atspi_accessible_get_component_iface(a);
      if (component == nullptr) return std::nullopt;
      GError* error = nullptr;
      AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
      g_object_unref(component);
      if (error || r == nullptr) {
        if (error) g_error_free(error);
        if (r) g_free(r);
        return std::nullopt;
      }
      const Rect rect{r->x, r->y, r->x + r->width, r->y + r->height};
      g_free(r);
      return rect;
    });
  }

  std::optional<std::vector<std::int32_t>> runtime_id() override {
    return on_hub<std::vector<std::int32_t>>([](AtspiAccessible* a) -> std::optional<std::vector<std::int32_t>> {
      const AtspiObject* object = ATSPI_OBJECT(a);
      if (object->app == nullptr || object->app->bus_name == nullptr || object->path == nullptr) {
        return std::nullopt;
      }
      return runtime_id_of(object->app->bus_name, object->path);
    });
  }

  // The value pattern stands for an editable text (its value is the text) or a value.
  bool has_value_pattern() override {
    return on_hub<bool>([](AtspiAccessible* a) -> std::optional<bool> {
             return has_interface(a, "EditableText") || has_interface(a, "Value");
           }).value_or(false);
  }

  bool has_text_pattern() override {
    return on_hub<bool>([](AtspiAccessible* a) -> std::optional<bool> { return has_interface(a, "Text"); })
        .value_or(false);
  }

  std::optional<bool> value_is_read_only() override {
    return on_hub<bool>([](AtspiAccessible* a) -> std::optional<bool> {
      if (has_interface(a, "EditableText")) return !has_state(a, ATSPI_STATE_EDITABLE);
      if (has_interface(a, "Value")) return !has_state(a, ATSPI_STATE_EDITABLE);
      return std::nullopt;
    });
  }

  std::optional<std::u16string> value() override {
    return on_hub<std::u16string>([](AtspiAccessible* a) -> std::optional<std::u16string> {
      if (has_interface(a, "EditableText")) {
        auto text = whole_text(a);
        if (!text) return std::nullopt;
        return utf8::to_utf16(*text);
      }
      AtspiValue* value = atspi_accessible_get_value_iface(a);
      if (value == nullptr) return std::nullopt;
      GError* error = nullptr;
      gchar* shown = atspi_value_get_text(value, &error);
      g_object_unref(value);
      auto text = take_string(shown, error);
      if (!text) return std::nullopt;
      return utf8::to_utf16(*text);
    });
  }

  std::optional<TextPatternReading> read_text_pattern() override {
    return on_hub<TextPatternReading>([](AtspiAccessible* a) -> std::optional<TextPatternReading> {
      auto text = whole_text(a);
      if (!text) return std::nullopt;
      TextPatternReading reading;
      reading.text = utf8::to_utf16(*text);
      AtspiText* iface = atspi_accessible_get_text_iface(a);
      if (iface == nullptr) return reading;
      GError* error = nullptr;
      const gint selections = atspi_text_get_n_selections(iface, &error);
      if (!error && selections > 0) {
        AtspiRange* range = atspi_text_get_selection(iface, 0, &error);
        if (!error && range) {
          const long lo = std::min(range->start_offset, range->end_offset);
          const long hi = std::max(range->start_offset, range->end_offset);
          reading.selection = TextSelection{utf16_offset(*text, lo), utf16_offset(*text, hi)};
        }
        if (range) g_free(range);
      } else if (!error) {
        const gint caret = atspi_text_get_caret_offset(iface, &error);
        if (!error && caret >= 0) {
          const std::size_t at = utf16_offset(*text, caret);
          reading.selection = TextSelection{at, at};
        }
      }
      if (error) g_error_free(error);
      g_object_unref(iface);
      return reading;
    });
  }

 private:
  template <typename T, typename F>
  std::optional<T> on_hub(F&& read) {
    AtspiAccessible* accessible = accessible_;
    return hub_.call([accessible, &read]() -> std::optional<T> {
      if (is_gone(accessible)) return std::nullopt;
      return read(accessible);
    });
  }

  static bool has_interface(AtspiAccessible* a, const char* name) {
    GArray* interfaces = atspi_accessible_get_interfaces(a);
    if (interfaces == nullptr) return false;
    bool found = false;
    for (guint i = 0; i < interfaces->len && !found; ++i) {
      found = g_strcmp0(g_array_index(interfaces, gchar*, i), name) == 0;
    }
    for (guint i = 0; i < interfaces->len; ++i) g_free(g_array_index(interfaces, gchar*, i));
    g_array_free(interfaces, TRUE);
    return found;
  }

  static std::optional<std::string> whole_text(AtspiAccessible* a) {
    AtspiText* iface = atspi_accessible_get_text_iface(a);
    if (iface == nullptr) return std::nullopt;
    GError* error = nullptr;
    gchar* text = atspi_text_get_text(iface, 0, -1, &error);
    g_object_unref(iface);
    if (!error && text == nullptr) return std::string();
    return take_string(text, error);
  }

  AtspiHub& hub_;
  AtspiAccessible* accessible_;
};

class AtspiClient final : public AutomationClient {
 public:
  explicit AtspiClient(AtspiHub& hub) : hub_(hub) {}
  std::unique_ptr<AutomationElement> focused_element() override {
    AtspiAccessible* focused = hub_.call([this] { return hub_.focused_element(); });
    if (focused == nullptr) return nullptr;
    return std::make_unique<AtspiElement>(hub_, focused);
  }

 private:
  AtspiHub& hub_;
};

std::int32_t fold(std::string_view text) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return static_cast<std::int32_t>(hash);
}

}  // namespace

Result<std::unique_ptr<AutomationClient>> AtspiAutomation::create_client() {
  return std::unique_ptr<AutomationClient>(std::make_unique<AtspiClient>(*hub_));
}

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
  for (std::size_t i = 0; i < text.size() && seen < characters; ++seen) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    units += length == 4 ? 2 : 1;
    i += length;
  }
  return units;
}

}  // namespace quorvel::platform::linux_desktop

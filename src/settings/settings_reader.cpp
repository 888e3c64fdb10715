// Reads settings.json through the JSON library's event (SAX) interface: the parser itself
// keeps its nesting on the heap, and this reader builds only what the record needs, so
// neither a deeply nested nor a huge file can exhaust the stack. Skipped members are only
// counted, never built.

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "bridge/json_builder.h"
#include "common/utf8.h"
#include "settings/json_values.h"
#include "settings/settings_file.h"

namespace quorvel::settings {
namespace {

enum class Member { Hotkey, Allowlist, Dock, Autostart, AutostartInitialized, Tray, Panel, Unknown };
constexpr std::size_t kMemberCount = 7;

Member member_named(std::string_view name) {
  if (name == member::kHotkey) return Member::Hotkey;
  if (name == member::kAllowlist) return Member::Allowlist;
  if (name == member::kDock) return Member::Dock;
  if (name == member::kAutostart) return Member::Autostart;
  if (name == member::kAutostartInitialized) return Member::AutostartInitialized;
  if (name == member::kTray) return Member::Tray;
  if (name == member::kPanel) return Member::Panel;
  return Member::Unknown;
}

class SettingsReader {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  bool null() { return scalar(Json(nullptr)); }
  bool boolean(bool value) { return scalar(Json(value)); }
  bool number_integer(number_integer_t value) { return scalar(Json(value)); }
  bool number_unsigned(number_unsigned_t value) { return scalar(Json(value)); }
  bool number_float(number_float_t value, const string_t&) {
    // A number too large for a double cannot be written back as read.
    if (!std::isfinite(value)) return false;
    return scalar(Json(value));
  }
  bool string(string_t& value) { return scalar(Json(std::move(value))); }
  bool binary(binary_t&) { return false; }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& name) {
    if (skip_depth_ > 0) return true;
    if (in_panel_) {
      if (panel_value_.active()) {
        panel_value_.key(std::move(name));
      } else {
        panel_key_ = std::move(name);
      }
      return true;
    }
    // A member name of the root object.
    const Member member = member_named(name);
    if (member != Member::Unknown) {
      auto& seen = seen_[static_cast<std::size_t>(member)];
      if (seen) return false;  // a member given twice
      seen = true;
    }
    next_ = member;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

  bool complete() const { return root_ == Root::Closed; }
  Settings take() { return std::move(settings_); }

 private:
  enum class Root { NotStarted, Object, Array, Closed };

  // The member the next value of the root container belongs to.
  bool claim_next_member() {
    if (root_ == Root::Array) {
      if (array_index_ >= kMemberCount) return false;
      next_ = static_cast<Member>(array_index_++);
    }
    return true;
  }

  bool scalar(Json value) {
    if (skip_depth_ > 0) return true;
    if (in_allowlist_) {
      if (!value.is_string()) return false;
      settings_.allowlist.push_back(value.get<std::string>());
      return true;
    }
    if (in_panel_) {
      if (panel_value_.add(std::move(value))) store_panel_value();
      return true;
    }
    if (root_ == Root::NotStarted || root_ == Root::Closed) return false;
    if (!claim_next_member()) return false;
    switch (next_) {
      case Member::Hotkey:
        if (!value.is_string()) return false;
        settings_.hotkey = value.get<std::string>();
        return true;
      case Member::Dock: {
        if (!value.is_string()) return false;
        const auto mode = dock_mode_from_name(value.get_ref<const std::string&>());
        if (!mode) return false;
        settings_.dock = *mode;
        return true;
      }
      case Member::Autostart:
      case Member::AutostartInitialized:
      case Member::Tray: {
        if (!value.is_boolean()) return false;
        const bool flag = value.get<bool>();
        (next_ == Member::Autostart              ? settings_.autostart
         : next_ == Member::AutostartInitialized ? settings_.autostart_initialized
                                                 : settings_.tray) = flag;
        return true;
      }
      case Member::Unknown: return true;
      case Member::Allowlist:
      case Member::Panel: return false;  // a scalar where a container belongs
    }
    return false;
  }

  bool open(Json container) {
    if (skip_depth_ > 0) {
      ++skip_depth_;
      return true;
    }
    if (in_allowlist_) return false;  // only strings inside the list
    if (in_panel_) return panel_value_.open(std::move(container));
    if (root_ == Root::NotStarted) {
      root_ = container.is_object() ? Root::Object : Root::Array;
      return true;
    }
    if (root_ == Root::Closed) return false;
    if (!claim_next_member()) return false;
    switch (next_) {
      case Member::Allowlist:
        if (!container.is_array()) return false;
        in_allowlist_ = true;
        return true;
      case Member::Panel:
        if (!container.is_object()) return false;
        in_panel_ = true;
        return true;
      case Member::Unknown:
        skip_depth_ = 1;
        return true;
      default: return false;  // a container where a string or boolean belongs
    }
  }

  bool close() {
    if (skip_depth_ > 0) {
      --skip_depth_;
      return true;
    }
    if (in_allowlist_) {
      in_allowlist_ = false;
      return true;
    }
    if (in_panel_) {
      if (!panel_value_.active()) {
        in_panel_ = false;  // the end of the panel object itself
        return true;
      }
      if (panel_value_.close()) store_panel_value();
      return true;
    }
    root_ = Root::Closed;
    return true;
  }

  void store_panel_value() { settings_.panel[panel_key_] = sorted_json(panel_value_.take()); }

  Settings settings_;
  Root root_ = Root::NotStarted;
  Member next_ = Member::Unknown;
  std::size_t array_index_ = 0;
  std::array<bool, kMemberCount + 1> seen_{};
  std::size_t skip_depth_ = 0;
  bool in_allowlist_ = false;
  bool in_panel_ = false;
  std::string panel_key_;
  bridge::JsonBuilder panel_value_{kMaxPreferenceDepth};
};

bool starts_with_byte_order_mark(std::string_view bytes) {
  return bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF";
}

}  // namespace

std::optional<Settings> parse_settings_file(std::string_view bytes) {
  if (!utf8::is_valid(bytes)) return std::nullopt;
  // The JSON library takes a NUL byte for the end of the input and would accept whatever
  // follows it.
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  // The JSON library would skip a byte-order mark; only white space may lead.
  if (starts_with_byte_order_mark(bytes)) return std::nullopt;
  SettingsReader reader;
  const bool parsed = Json::sax_parse(bytes.begin(), bytes.end(), &reader,
                                      nlohmann::detail::input_format_t::json, /*strict=*/true);
  if (!parsed || !reader.complete()) return std::nullopt;
  return reader.take();
}

}  // namespace quorvel::settings

/*
 * Assembles a JSON value from parser events, using a stack of open containers. A scalar or a
 * closed container goes into the innermost open one, or becomes the result when none is open.
 * parse_json feeds the builder through a reader that also records whether the value was completed
 * or nested too deeply.
 */
#include "bridge/json_builder.h"

namespace quorvel::bridge {

bool JsonBuilder::add(Json value) {
  if (open_.empty()) {
    done_ = std::move(value);
    return true;
  }
  Frame& parent = open_.back();
  if (!parent.value.is_object()) {
    parent.value.push_back(std::move(value));
    return false;
  }
  // Going through the underlying container avoids the ordered object's linear name search; the
  // positions index does that job.
  auto& members = static_cast<Json::object_t::Container&>(parent.value.get_ref<Json::object_t&>());
  // The index stores a copy of the key, so the key can still be moved into the member below. In
  // {"a":1,"b":2,"a":3} the second "a" finds position 0, giving {"a":3,"b":2}.
  const auto [slot, fresh] = parent.positions.try_emplace(parent.key, members.size());
  if (fresh) {
    members.emplace_back(std::move(parent.key), std::move(value));
  } else {
    members[slot->second].second = std::move(value);
  }
  return false;
}

bool JsonBuilder::open(Json container) {
  // With a cap of 2, [[1]] is accepted and the third bracket of [[[1]]] is refused.
  if (open_.size() >= max_depth_) return false;
  open_.push_back(Frame{std::move(container), {}, {}});
  return true;
}

void JsonBuilder::key(std::string name) { open_.back().key = std::move(name); }

// Needs an open container. The frame is popped first so that add sees the parent, whose pending
// key still names this value.
bool JsonBuilder::close() {
  Json finished = std::move(open_.back().value);
  open_.pop_back();
  return add(std::move(finished));
}

namespace {

// nlohmann's event interface over JsonBuilder.
class BuildingReader {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit BuildingReader(std::size_t max_depth) : builder_(max_depth) {}

  bool null() { return scalar(Json(nullptr)); }
  bool boolean(bool value) { return scalar(Json(value)); }
  bool number_integer(number_integer_t value) { return scalar(Json(value)); }
  bool number_unsigned(number_unsigned_t value) { return scalar(Json(value)); }
  bool number_float(number_float_t value, const string_t&) { return scalar(Json(value)); }
  bool string(string_t& value) { return scalar(Json(std::move(value))); }
  bool binary(binary_t&) { return false; }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(string_t& name) {
    builder_.key(std::move(name));
    return true;
  }
  // Returning false stops the parser, so malformed text comes back as a failed parse rather than
  // an exception.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

  bool complete() const { return complete_; }
  bool too_deep() const { return too_deep_; }
  Json take() { return builder_.take(); }

 private:
  bool scalar(Json value) {
    if (builder_.add(std::move(value))) complete_ = true;
    return true;
  }
  bool open(Json container) {
    if (builder_.open(std::move(container))) return true;
    // Remembered because the parser reports only failure; parse_json uses this to tell excessive
    // nesting from malformed text.
    too_deep_ = true;
    return false;
  }
  bool close() {
    if (builder_.close()) complete_ = true;
    return true;
  }

  JsonBuilder builder_;
  bool complete_ = false;
  bool too_deep_ = false;
};

}  // namespace

ParsedJson parse_json(std::string_view text, std::size_t max_depth) {
  // The library's reader takes a NUL byte for the end of the input and would accept
  // whatever follows it.
  if (text.find('\0') != std::string_view::npos) return {};
  BuildingReader reader(max_depth);
  bool parsed = false;
  try {
    parsed = Json::sax_parse(text.begin(), text.end(), &reader,
                             nlohmann::detail::input_format_t::json, /*strict=*/true);
  } catch (const std::exception&) {
    parsed = false;  // out of memory while building
  }
  if (!parsed || !reader.complete()) return ParsedJson{std::nullopt, reader.too_deep()};
  return ParsedJson{reader.take(), false};
}

}  // namespace quorvel::bridge

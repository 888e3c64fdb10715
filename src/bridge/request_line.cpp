#include "bridge/request_line.h"

#include "bridge/json_builder.h"

namespace quorvel::bridge {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape starting at `pos`, or -1.
int escaped_unit(std::string_view text, std::size_t pos) {
  if (pos + 6 > text.size() || text[pos] != '\\' || text[pos + 1] != 'u') return -1;
  int unit = 0;
  for (std::size_t i = pos + 2; i < pos + 6; ++i) {
    const int digit = hex_value(text[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool is_high_surrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// A lenient cursor over JSON text, used only to find the id of a request that does not
// parse as a whole.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void skip_space() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
  }
  bool take(char c) {
    skip_space();
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  // The raw text of a string token starting here, quotes included; empty when there is none.
  std::string_view string_token() {
    skip_space();
    if (pos_ >= text_.size() || text_[pos_] != '"') return {};
    const std::size_t start = pos_;
    for (std::size_t i = pos_ + 1; i < text_.size(); ++i) {
      if (text_[i] == '\\') {
        ++i;
      } else if (text_[i] == '"') {
        pos_ = i + 1;
        return text_.substr(start, pos_ - start);
      }
    }
    return {};
  }
  // The raw text of the value starting here: a string, a bracketed container (brackets in
  // strings skipped) or a scalar up to the next separator. Empty when it does not end.
  std::string_view value_token() {
    skip_space();
    if (pos_ >= text_.size()) return {};
    if (text_[pos_] == '"') return string_token();
    const std::size_t start = pos_;
    if (text_[pos_] == '{' || text_[pos_] == '[') {
      std::size_t depth = 0;
      for (std::size_t i = pos_; i < text_.size(); ++i) {
        const char c = text_[i];
        if (c == '"') {
          pos_ = i;
          if (string_token().empty()) return {};
          i = pos_ - 1;
        } else if (c == '{' || c == '[') {
          ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
          pos_ = i + 1;
          return text_.substr(start, pos_ - start);
        }
      }
      return {};
    }
    while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}' && !is_space(text_[pos_])) {
      ++pos_;
    }
    return text_.substr(start, pos_ - start);
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::string> replace_lone_surrogate_escapes(std::string_view text) {
  std::optional<std::string> out;
  std::size_t copied = 0;  // text before this is already in `out`
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!in_string) {
      in_string = c == '"';
      continue;
    }
    if (c == '"') {
      in_string = false;
      continue;
    }
    if (c != '\\') continue;
    const int unit = escaped_unit(text, i);
    if (unit < 0) {
      ++i;  // any other escape: skip the escaped character
      continue;
    }
    if (is_high_surrogate(unit) && is_low_surrogate(escaped_unit(text, i + 6))) {
      i += 11;  // a whole pair
      continue;
    }
    if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      if (!out) out.emplace().reserve(text.size());
      out->append(text.substr(copied, i - copied));
      out->append("\\ufffd");
      copied = i + 6;
    }
    i += 5;
  }
  if (out) out->append(text.substr(copied));
  return out;
}

std::optional<Json> recover_request_id(std::string_view text) {
  Scanner scan(text);
  if (!scan.take('{')) return std::nullopt;
  std::optional<Json> id;
  for (;;) {
    const std::string_view name = scan.string_token();
    if (name.empty() || !scan.take(':')) break;
    const std::string_view value = scan.value_token();
    if (value.empty()) break;
    if (name == "\"id\"") {
      const ParsedJson parsed = parse_json(value, kMaxRequestNesting);
      if (!parsed.value) break;
      id = *parsed.value;  // a repeated id: the last one counts, as when parsing
    }
    if (!scan.take(',')) break;
  }
  return id;
}

std::variant<Request, RequestRefusal> read_request(std::string_view text) {
  const auto refuse = [text](std::string why) {
    return RequestRefusal{recover_request_id(text).value_or(Json(nullptr)), std::move(why)};
  };
  if (text.size() > kMaxRequestBytes) return refuse(kRequestTooLarge);
  if (text.find('\0') != std::string_view::npos) return refuse(kRequestHasNul);

  const std::optional<std::string> repaired = replace_lone_surrogate_escapes(text);
  ParsedJson parsed = parse_json(repaired ? std::string_view(*repaired) : text, kMaxRequestNesting);
  if (parsed.too_deep) return refuse(kRequestTooDeep);
  if (!parsed.value) return refuse(kRequestNotJson);
  Json& message = *parsed.value;
  if (!message.is_object()) return RequestRefusal{Json(nullptr), kRequestNotObject};

  const auto id = message.find("id");
  if (id == message.end()) return RequestRefusal{Json(nullptr), kRequestWithoutId};
  const auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) return RequestRefusal{*id, kRequestCmdNotString};
  Json args = Json::object();
  if (const auto found = message.find("args"); found != message.end()) {
    if (!found->is_object()) return RequestRefusal{*id, kRequestArgsNotObject};
    args = std::move(*found);
  }
  return Request{std::move(*id), cmd->get<std::string>(), std::move(args)};
}

}  // namespace quorvel::bridge

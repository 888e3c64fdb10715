#pragma once
// One request of the page's line protocol, {"id": any, "cmd": string, "args": object},
// read from its text. Every host that receives requests as JSON text reads them here, so
// every refusal carries the caller's id whenever the text lets it be read, and the caller
// never waits for an answer that cannot come.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/json.h"

namespace quorvel::bridge {

// The largest request text read. Nothing the page sends comes near it; past it a request
// is refused before any parsing, so one line cannot exhaust the memory.
inline constexpr std::size_t kMaxRequestBytes = std::size_t{16} << 20;
// Deeper requests are refused: copying or freeing a value recurses once per level, and no
// command takes anything near this deep.
inline constexpr std::size_t kMaxRequestNesting = 512;

inline constexpr char kRequestTooLarge[] = "the request is larger than the 16 MiB limit";
inline constexpr char kRequestTooDeep[] = "the request is nested too deeply";
inline constexpr char kRequestHasNul[] = "the request holds a NUL byte";
inline constexpr char kRequestNotJson[] = "the line is not valid JSON";
inline constexpr char kRequestNotObject[] = "a request must be a JSON object with id, cmd and args";
inline constexpr char kRequestWithoutId[] = "the request has no id";
inline constexpr char kRequestCmdNotString[] = "the request's cmd must be a string";
inline constexpr char kRequestArgsNotObject[] = "the request's args must be an object";

struct Request {
  Json id;
  std::string cmd;
  Json args;  // an object; {} when the request has none
};

struct RequestRefusal {
  Json id;  // the request's id when it could be read, else null
  std::string why;
};

std::variant<Request, RequestRefusal> read_request(std::string_view text);

// The id member of a request text that does not parse as a whole, when the text still
// shows one: a lenient walk over the top-level object's members. Nullopt when none is found.
std::optional<Json> recover_request_id(std::string_view text);

// The text with every escape of an unpaired UTF-16 surrogate ("\ud83d" with no low half
// after it, or a low half alone) replaced by "\ufffd". A page string cut in the middle of
// an emoji serialises that way, and the JSON reader refuses it. Nullopt when nothing changed.
std::optional<std::string> replace_lone_surrogate_escapes(std::string_view text);

}  // namespace quorvel::bridge

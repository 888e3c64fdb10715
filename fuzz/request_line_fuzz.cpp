// libFuzzer target for the bridge's request line, the text any local page or script hands
// the program. Beyond "no crash" (any size, any nesting, any bytes), it checks what the
// callers rely on: a refusal always says why, a read request always has an object for its
// arguments, and a request written back out reads back to the same request.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "bridge/request_line.h"

namespace {

[[noreturn]] void broken(const char* what, std::size_t input_size) {
  std::fprintf(stderr, "request line invariant broken: %s (input %zu bytes)\n", what, input_size);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel;
  using namespace quorvel::bridge;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)replace_lone_surrogate_escapes(input);
  const auto read = read_request(input);
  if (const auto* refusal = std::get_if<RequestRefusal>(&read)) {
    if (refusal->why.empty()) broken("a refusal without a reason", size);
    return 0;
  }
  const auto& request = std::get<Request>(read);
  if (!request.args.is_object()) broken("arguments that are not an object", size);
  const Json again = Json{{"id", request.id}, {"cmd", request.cmd}, {"args", request.args}};
  const auto reread = read_request(again.dump());
  const auto* same = std::get_if<Request>(&reread);
  if (same == nullptr) broken("a written request does not read back", size);
  if (same->id != request.id || same->cmd != request.cmd || same->args != request.args) {
    broken("a written request reads back as another request", size);
  }
  return 0;
}

// libFuzzer target for the link check in front of the browser. Beyond "no crash", it checks
// what opening a link relies on: an accepted link is https, carries no credentials, no NUL,
// space, control or raw quote and angle bracket, and checking it again gives it unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "about/external_link.h"

namespace {

[[noreturn]] void broken(const char* what, std::size_t input_size) {
  std::fprintf(stderr, "url check invariant broken: %s (input %zu bytes)\n", what, input_size);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel::about;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto link = normalise_https_link(input);
  if (!link) {
    if (link.error().empty()) broken("a refusal without a reason", size);
    return 0;
  }
  const std::string& text = *link;
  if (!text.starts_with("https://")) broken("an accepted link that is not https", size);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F || c == '"' || c == '<' || c == '>') {
      broken("an accepted link with a character that must be encoded", size);
    }
  }
  const std::string_view authority = std::string_view(text).substr(8, text.find('/', 8) - 8);
  if (authority.find('@') != std::string_view::npos) broken("an accepted link with credentials", size);
  const auto again = normalise_https_link(text);
  if (!again) broken("a normalised link is refused when checked again", size);
  if (*again != text) broken("normalising is not stable", size);
  return 0;
}

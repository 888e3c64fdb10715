// libFuzzer target for the portable URL reader the Windows build parses with: it must never
// accept what libcurl's parser (url::parse on Linux) refuses, and what both accept must come
// out identical, part for part.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/url.h"
#include "common/url_reader.h"

namespace {

[[noreturn]] void broken(const char* what, std::size_t input_size) {
  std::fprintf(stderr, "url reader differs from libcurl's parser: %s (input %zu bytes)\n", what, input_size);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel::url;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto read = read_url(input, &ascii_host);
  if (!read) return 0;
  const auto reference = parse(input);
  if (!reference) broken("accepted what libcurl's parser refuses", size);
  if (read->href != reference->href) broken("another href", size);
  if (read->scheme != reference->scheme || read->host != reference->host || read->port != reference->port ||
      read->path != reference->path || read->query != reference->query || read->fragment != reference->fragment ||
      read->has_credentials != reference->has_credentials) {
    broken("another part", size);
  }
  return 0;
}

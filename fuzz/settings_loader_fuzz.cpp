// libFuzzer target for the settings.json loader. Beyond "no crash" (the input may be nested
// arbitrarily deep or be huge), it checks what the store relies on: a record that loads
// writes out without failing, and the written text loads back to the very same record and
// writes out to the very same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "settings/settings_file.h"

namespace {

[[noreturn]] void broken(const char* what, std::size_t input_size) {
  std::fprintf(stderr, "settings loader invariant broken: %s (input %zu bytes)\n", what, input_size);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvel::settings;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto loaded = parse_settings_file(input);
  if (!loaded) return 0;

  const auto written = serialise_settings(*loaded);
  if (!written) broken("a loaded record does not write out", size);
  const auto reloaded = parse_settings_file(*written);
  if (!reloaded) broken("the written file does not load", size);
  if (!(*reloaded == *loaded)) broken("the written file loads to another record", size);
  const auto rewritten = serialise_settings(*reloaded);
  if (!rewritten || *rewritten != *written) broken("writing is not stable", size);
  return 0;
}

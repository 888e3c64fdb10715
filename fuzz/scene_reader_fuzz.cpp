// libFuzzer target for the fake desktop's scene reader, which reads the scene files that
// tests and demos hand quorvel-bridge. Beyond "no crash", it checks that every refusal says
// where and what went wrong.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/fake/scene_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto scene = quorvel::platform::fake::parse_scene_text(input);
  if (!scene && scene.error().empty()) {
    std::fprintf(stderr, "scene reader invariant broken: a refusal without a reason (input %zu bytes)\n", size);
    std::abort();
  }
  return 0;
}

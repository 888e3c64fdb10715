#include "common/trace.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quorvel {

void trace(std::string_view what) {
  static const bool enabled = std::getenv("QUORVEL_LOG") != nullptr;
  if (!enabled) return;
  // One write per line, so lines from different threads do not interleave.
  const std::string line = "quorvel: " + std::string(what) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace quorvel

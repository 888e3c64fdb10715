#include "updater/version_order.h"

#include <gtest/gtest.h>

namespace quorvel::updater {
namespace {

TEST(VersionOrder, ComparesAsReleasesAreNumbered) {
  const struct {
    const char* a;
    const char* b;
    int order;  // sign of compare(a, b)
  } cases[] = {
      {"1.2", "1.2.0", -1},            // a prefix is the smaller
      {"1.2.3-beta", "1.2.3", 0},      // only three pieces count
      {"1.10.0", "1.9.9", 1},          // numbers, not text
      {"1.0.1", "1.0.1", 0},
      {"1.0.1", "1.0.2", -1},
      {"2.0.0", "1.99.99", 1},
      {"v1.2.3", "1.2.3", 0},          // leading v's go
      {"vv1.2.3", "1.2.3", 0},
      {"V1.2.3", "1.2.3", -1},         // only lower-case v: "V1" is not a number
      {"1.2.3+build.7", "1.2.3", 0},   // "+" splits too
      {"1.2+3", "1.2.3", 0},
      {"1.2-3", "1.2.3", 0},
      {"1..3", "1.0.3", 0},            // empty pieces count 0
      {"", "0", 0},
      {".", "0.0", 0},
      {"1.x.3", "1.0.3", 0},           // not a number
      {"1. 2.3", "1.0.3", 0},
      {"18446744073709551615.0.0", "18446744073709551614.0.0", 1},  // 64 bits hold
      {"18446744073709551616.0.0", "0.0.0", 0},                     // beyond 64 bits is 0
      {"1.2.3.4", "1.2.3", 0},         // a fourth piece is dropped
      {"1.2.3", "1.2", 1},
      {"0.0.0", "0", 1},
      {"01.002.3", "1.2.3", 0},        // leading zeros
      {"-1.2.3", "0.1.2", 0},          // a leading "-" is an empty first piece
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(compare_versions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
  }
}

TEST(VersionOrder, KeepsAtMostThreePieces) {
  EXPECT_EQ(version_pieces("1.2.3.4.5"), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(version_pieces("7"), (std::vector<std::uint64_t>{7}));
  EXPECT_EQ(version_pieces("v"), (std::vector<std::uint64_t>{0}));
  EXPECT_EQ(version_pieces("1.2."), (std::vector<std::uint64_t>{1, 2, 0}));
}

}  // namespace
}  // namespace quorvel::updater

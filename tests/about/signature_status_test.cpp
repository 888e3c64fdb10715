/*
 * Pins the JSON text made from a signature check, and shows through RecordingSystem that the check
 * runs on the path the system names as its own executable and is skipped when that path cannot be
 * found.
 */
#include "about/signature_status.h"

#include <gtest/gtest.h>

#include "about/recording_system.h"

namespace quorvel::about {
namespace {

TEST(SignatureStatus, EachVerdictHasItsOwnShape) {
  struct Case {
    platform::SignatureCheck check;
    std::string json;
  };
  // Comparing the dumped text also pins the key order, which is not alphabetical, and that the ä
  // is written as it is, not as an escape.
  const Case cases[] = {
      {{platform::TrustVerdict::Signed, "Clinic Tools Ltd", "0123456789ABCDEF0123456789ABCDEF01234567"},
       R"({"state":"signed","publisher":"Clinic Tools Ltd","thumbprint":"0123456789ABCDEF0123456789ABCDEF01234567"})"},
      {{platform::TrustVerdict::Signed, "Tierärzte GmbH", "FF"},
       R"({"state":"signed","publisher":"Tierärzte GmbH","thumbprint":"FF"})"},
      // Details the desktop left over from a failed check never leak into the other shapes.
      {{platform::TrustVerdict::Unsigned, "leftover", "leftover"}, R"({"state":"unsigned"})"},
      {{platform::TrustVerdict::Invalid, "leftover", "leftover"}, R"({"state":"invalid"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(signature_status_json(c.check).dump(), c.json);
}

TEST(SignatureStatus, AnExecutableThatCannotBeFoundIsInvalid) {
  testing::RecordingSystem system;
  system.executable = fail("readlink failed: No such file or directory");
  // Signed on purpose: if the failed lookup were ignored and a check made anyway, the result would
  // differ from invalid.
  system.verdict = {platform::TrustVerdict::Signed, "Clinic Tools Ltd", std::string(40, '0')};
  EXPECT_EQ(own_signature_status(system, "").dump(), R"({"state":"invalid"})");
  EXPECT_TRUE(system.verified().empty());
}

TEST(SignatureStatus, ChecksTheRunningExecutable) {
  testing::RecordingSystem system;
  system.executable = std::filesystem::path("/usr/lib/quorvel/quorvel");
  system.verdict = {platform::TrustVerdict::Unsigned, {}, {}};
  EXPECT_EQ(own_signature_status(system, "").dump(), R"({"state":"unsigned"})");
  // A single entry means that the path was passed on unchanged and checked once.
  EXPECT_EQ(system.verified(), std::vector<std::filesystem::path>{"/usr/lib/quorvel/quorvel"});
}

}  // namespace
}  // namespace quorvel::about

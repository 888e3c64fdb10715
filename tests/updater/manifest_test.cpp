/*
 * Gives manifest texts to parse_manifest together with a platform name, and checks whether a
 * release comes back and which of its optional parts are filled. One test follows a complete
 * manifest into its fields; the other runs a table of incomplete and broken ones.
 */
#include "updater/manifest.h"

#include <gtest/gtest.h>

namespace quorvel::updater {
namespace {

// The two platforms carry different addresses and signatures, so taking the wrong entry would
// show.
TEST(Manifest, ReadsTheVersionTheEntryForThisPlatformAndAStringMinimum) {
  const auto release = parse_manifest(R"({
    "version": "1.2.0", "notes": "n", "pub_date": "2026-12-01T00:00:00Z", "minimumVersion": "1.1.0",
    "platforms": {
      "windows-x86_64": {"url": "https://u.example/w.exe", "signature": "V0lO"},
      "linux-x86_64": {"url": "https://u.example/l.tar.gz", "signature": "TElO"}}})",
                                      "linux-x86_64");
  ASSERT_TRUE(release) << release.error();
  EXPECT_EQ(release->version, "1.2.0");
  EXPECT_EQ(release->minimum_version, "1.1.0");
  ASSERT_TRUE(release->download);
  EXPECT_EQ(release->download->url, "https://u.example/l.tar.gz");
  EXPECT_EQ(release->download->signature, "TElO");
}

// A missing entry for the asked platform is accepted and just leaves download empty, but an entry
// that is there and incomplete, or has a wrong type, refuses the whole manifest. A minimumVersion
// that is not a string counts as absent.
TEST(Manifest, IgnoresWhatItDoesNotNeedAndRefusesWhatIsBroken) {
  const struct {
    const char* body;
    bool ok;
    bool has_minimum;
    bool has_download;
  } cases[] = {
      {R"({"version":"1.2.0","minimumVersion":2})", true, false, false},      // a number is ignored
      {R"({"version":"1.2.0","minimumVersion":null})", true, false, false},
      {R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})", true, false, false},
      {R"({"version":"1.2.0","platforms":[]})", true, false, false},
      {R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"u"}}})", false, false, false},
      {R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":1,"signature":"s"}}})", false, false, false},
      {R"({"version":"1.2.0","platforms":{"linux-x86_64":"u"}})", false, false, false},
      {R"({"version":1})", false, false, false},
      {R"({"version":""})", false, false, false},
      {R"({})", false, false, false},
      {R"([])", false, false, false},
      {R"(<html>Not Found</html>)", false, false, false},
      {R"({"version":"1.2.0")", false, false, false},
  };
  for (const auto& c : cases) {
    const auto release = parse_manifest(c.body, "linux-x86_64");
    ASSERT_EQ(release.ok(), c.ok) << c.body;
    // A refused manifest has no release to look into, so the two checks below apply to accepted
    // rows only.
    if (!release) continue;
    EXPECT_EQ(release->minimum_version.has_value(), c.has_minimum) << c.body;
    EXPECT_EQ(release->download.has_value(), c.has_download) << c.body;
  }
}

}  // namespace
}  // namespace quorvel::updater

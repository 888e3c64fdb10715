// The page's HTTP route reaches the web app and the sign-in backend, and nothing else.

#include "http_route/allow_list.h"

#include <gtest/gtest.h>

namespace quorvel::http_route {
namespace {

TEST(AllowList, OnlyAddressesUnderTheTwoBasesPass) {
  // One base is a bare origin and the other carries a path, so the cases cover both a foreign host
  // and a foreign path on a permitted host.
  const AllowList allowed({"https://app.vetnotes.test", "https://auth.vetnotes.test/auth/v1"});
  struct Case {
    const char* url;
    bool allowed;
  };
  // An address passes when a whole base is followed by a slash. That is why the bare origin fails,
  // and why /auth/v10/x fails although it starts with the text of /auth/v1. The slash also stops a
  // longer host name, a user part before @ and an added port. A space, backslash or line break is
  // refused even behind a matching base.
  const Case cases[] = {
      {"https://app.vetnotes.test/api/v1/encounters?limit=20", true},
      {"https://app.vetnotes.test/", true},
      {"https://auth.vetnotes.test/auth/v1/token?grant_type=pkce", true},
      {"https://app.vetnotes.test", false},
      {"https://app.vetnotes.test.evil.test/api", false},
      {"https://app.vetnotes.test@evil.test/api", false},
      {"https://app.vetnotes.test:8443/api", false},
      {"http://app.vetnotes.test/api", false},
      {"https://auth.vetnotes.test/rest/v1/users", false},
      {"https://auth.vetnotes.test/auth/v10/x", false},
      {"https://app.vetnotes.test/api v1", false},
      {"https://app.vetnotes.test/\\evil.test", false},
      {"https://app.vetnotes.test/\napi", false},
      {"https://example.org/", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(allowed.allows(c.url), c.allowed) << c.url;
}

TEST(AllowList, TheRefusalNamesTheAddress) {
  const AllowList allowed({"https://app.vetnotes.test"});
  // The error must contain the full address, so whoever reads it can tell which request was
  // refused.
  const Status refused = allowed.check("https://example.org/steal");
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("https://example.org/steal"), std::string::npos) << refused.error();
  EXPECT_TRUE(allowed.check("https://app.vetnotes.test/api").ok());
}

TEST(AllowList, ABlankBaseAllowsNothing) {
  // Taken as a prefix plus slash, an empty base would match "/". It has to be ignored instead,
  // without disturbing the valid base beside it.
  const AllowList allowed({"", "https://app.vetnotes.test"});
  EXPECT_FALSE(allowed.allows("/"));
  EXPECT_FALSE(allowed.allows("https://other.test/"));
}

}  // namespace
}  // namespace quorvel::http_route

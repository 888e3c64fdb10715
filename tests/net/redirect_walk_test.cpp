#include "net/redirect_walk.h"

#include <gtest/gtest.h>

namespace quorvel::net {
namespace {

// WinHTTP hands over the Location header as the server wrote it; what it resolves to is
// what allow_redirect is asked about and where the next hop goes.
TEST(RedirectWalk, ResolvesLocationsAgainstTheAnsweringUrl) {
  const std::string base = "https://app.example:8443/a/b/c?q=1#f";
  const struct {
    std::string location;
    std::string resolved;
  } cases[] = {
      {"https://other.example/x", "https://other.example/x"},
      {"HTTP://other.example/x", "HTTP://other.example/x"},  // parse_https_url refuses it next
      {"//other.example/x", "https://other.example/x"},
      {"/x/y", "https://app.example:8443/x/y"},
      {"d", "https://app.example:8443/a/b/d"},
      {"../d", "https://app.example:8443/a/b/../d"},  // dot segments: parse_https_url's job
      {"?z=2", "https://app.example:8443/a/b/c?z=2"},
      {"#g", "https://app.example:8443/a/b/c?q=1#g"},
      {"", "https://app.example:8443/a/b/c?q=1"},
      {"/p:q", "https://app.example:8443/p:q"},  // a colon after the first slash is no scheme
      {"javascript:alert(1)", "javascript:alert(1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_location(base, c.location), c.resolved) << c.location;
  EXPECT_EQ(resolve_location("https://app.example", "d"), "https://app.example/d");
}

// Where a redirect goes after resolution is checked like any first address.
TEST(RedirectWalk, ResolvedLocationsPassTheHttpsRules) {
  const struct {
    std::string location;
    bool allowed;
  } cases[] = {
      {"//evil.example/x", true},  // https still: the allow list is the caller's
      {"http://app.example/x", false},
      {"javascript:alert(1)", false},
      {"/x", true},
  };
  for (const auto& c : cases) {
    const auto next = parse_https_url(resolve_location("https://app.example/a", c.location));
    EXPECT_EQ(next.ok(), c.allowed) << c.location;
  }
}

}  // namespace
}  // namespace quorvel::net

// The web view answers and navigates to the program's own origin only.

#include "platform/windows/host/page_origin.h"

#include <gtest/gtest.h>

namespace quorvel::platform::windows {
namespace {

// Checks the function that turns a URI into a page path, or into nothing when the URI is not
// strictly on the page origin. The table pairs accepted forms with near misses, and the second
// test holds the start URI and the request filter to that same origin, so the constants cannot
// drift apart.
TEST(PageOrigin, OnlyPathsOnTheProgramsOwnOriginAreThePages) {
  struct Case {
    const char* uri;
    std::optional<std::string> path;
  };
  // Query and fragment are cut off, so panel.js?v=1#top gives /panel.js. In the form with @, the
  // origin's name is only user information and the host is evil.example.
  const std::vector<Case> cases = {
      {"https://quorvel-panel.invalid/", "/"},
      {"https://quorvel-panel.invalid/index.html", "/index.html"},
      {"https://quorvel-panel.invalid/panel.js?v=1#top", "/panel.js"},
      {"https://quorvel-panel.invalid/auth-client.js", "/auth-client.js"},
      {"https://quorvel-panel.invalid", std::nullopt},
      {"http://quorvel-panel.invalid/index.html", std::nullopt},
      {"https://quorvel-panel.invalid.example.com/index.html", std::nullopt},
      {"https://quorvel-panel.invalid@evil.example/index.html", std::nullopt},
      {"https://example.com/https://quorvel-panel.invalid/", std::nullopt},
      {"https://quorvel-panel.invalid/../secret", std::nullopt},
      {"https://quorvel-panel.invalid/%2e%2e/secret", std::nullopt},
      {"https://quorvel-panel.invalid//evil.example/x", std::nullopt},
      {"https://quorvel-panel.invalid/a\\b", std::nullopt},
      {"about:blank", std::nullopt},
      {"file:///C:/Windows/win.ini", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(page_path(c.uri), c.path) << c.uri;
}

TEST(PageOrigin, TheStartPageAndTheRequestFilterAreOnTheOrigin) {
  EXPECT_EQ(page_path(kPageStartUri), "/index.html");
  const std::wstring filter = kPageRequestFilter;
  // The origin is widened character by character, which is right only while it is plain ASCII.
  EXPECT_EQ(filter.substr(0, kPageOrigin.size()), std::wstring(kPageOrigin.begin(), kPageOrigin.end()));
}

}  // namespace
}  // namespace quorvel::platform::windows

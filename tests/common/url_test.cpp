#include "common/url.h"

#include <gtest/gtest.h>

namespace quorvel::url {
namespace {

// Sign-in links come to the program in the same form, so the parts must be usable as they are.
TEST(Url, PartsOfAnAppLink) {
  const auto parsed = parse("QUORVEL://auth/callback?code=a%20b&state=x#access_token=t");
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->scheme, "quorvel");
  EXPECT_EQ(parsed->host, "auth");
  EXPECT_EQ(parsed->path, "/callback");
  EXPECT_EQ(parsed->query, "code=a%20b&state=x");
  EXPECT_EQ(parsed->fragment, "access_token=t");
  EXPECT_EQ(parsed->port, std::nullopt);
  EXPECT_FALSE(parsed->has_credentials);
  EXPECT_EQ(parsed->href, "quorvel://auth/callback?code=a%20b&state=x#access_token=t");

  const auto bare = parse("https://example.com:8443");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->port, "8443");
  EXPECT_EQ(bare->path, "/");
  EXPECT_EQ(bare->query, std::nullopt);
  EXPECT_EQ(bare->fragment, std::nullopt);
}

// An app link's host is opaque, as browsers keep it; http(s) hosts are decoded and folded.
TEST(Url, OpaqueHostsStayAsWrittenAndSpecialOnesAreNormalised) {
  struct Case {
    const char* text;
    const char* host;
    const char* path;
    const char* href;
  };
  const Case cases[] = {
      {"quorvel://Auth/callback", "Auth", "/callback", "quorvel://Auth/callback"},
      {"quorvel://%61uth/callback", "%61uth", "/callback", "quorvel://%61uth/callback"},
      {"quorvel:///auth/callback", "", "/auth/callback", "quorvel:///auth/callback"},
      {"quorvel://u:p@auth:9/x", "auth", "/x", "quorvel://u:p@auth:9/x"},
      {"quorvel://au\xFFth/x", "au%FFth", "/x", "quorvel://au%FFth/x"},
      {"https://%61pp.Example/x", "app.example", "/x", "https://app.example/x"},
      {"https:///app.example/x", "app.example", "/x", "https://app.example/x"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
    EXPECT_EQ(parsed->host, c.host) << c.text;
    EXPECT_EQ(parsed->path, c.path) << c.text;
    EXPECT_EQ(parsed->href, c.href) << c.text;
  }
}

TEST(Url, AsciiHosts) {
  struct Case {
    std::string host;
    std::optional<std::string> ascii;  // nullopt: refused
  };
  const std::vector<Case> cases = {
      {"Example.COM", "example.com"},
      {"b\xC3\xBC" "cher.example", "xn--bcher-kva.example"},
      {"\xEF\xBC\xA5xample.com", "example.com"},  // a full-width letter folds to ASCII
      {"[::1]", "[::1]"},
      {"", ""},
      {"a\xE2\x80\x8D" "b.example", std::nullopt},  // a joiner where none may stand
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    const auto ascii = ascii_host(c.host);
    if (c.ascii) {
      ASSERT_TRUE(ascii) << ascii.error();
      EXPECT_EQ(*ascii, *c.ascii);
    } else {
      EXPECT_FALSE(ascii);
    }
  }
}

}  // namespace
}  // namespace quorvel::url

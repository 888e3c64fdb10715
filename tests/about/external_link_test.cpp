#include "about/external_link.h"

#include <gtest/gtest.h>

#include "about/recording_system.h"
#include "common/url_reader.h"

namespace quorvel::about {
namespace {

const std::string kOnlyHttps = "Only https links open from quorvel";

TEST(ExternalLink, OpensHttpsLinksInTheirNormalisedForm) {
  struct Case {
    std::string url;
    std::string opened;
  };
  const Case cases[] = {
      {"https://app.example.com/notes/12", "https://app.example.com/notes/12"},
      {"HTTPS://App.Example.COM/Notes", "https://app.example.com/Notes"},  // path keeps its case
      {"https://example.com", "https://example.com/"},
      {"https://example.com:443/a/./b/../c", "https://example.com/a/c"},
      {"https://example.com:8443/x?q=1#part", "https://example.com:8443/x?q=1#part"},
      {"  https://example.com/a\tb\n ", "https://example.com/ab"},
      {"https://example.com/a b", "https://example.com/a%20b"},
      {"https://example.com/caf\xC3\xA9", "https://example.com/caf%C3%A9"},
      {"https://[::1]/", "https://[::1]/"},
      // International host names go out as punycode, in browsers' mapping.
      {"https://b\xC3\xBC" "cher.example/", "https://xn--bcher-kva.example/"},
      {"https://B\xC3\x9C" "CHER.example/", "https://xn--bcher-kva.example/"},
#ifndef _WIN32
      // Windows' IdnToAscii would map it to "fass.de", another domain: refused there (below).
      {"https://fa\xC3\x9F.de/", "https://xn--fa-hia.de/"},
#endif
      {"https://ex%41mple.com/", "https://example.com/"},
      // Quotes, angle brackets and backticks never reach the browser raw.
      {"https://example.com/a\"<>`{}?q=\"<>'#f\"<>`",
       "https://example.com/a%22%3C%3E%60%7B%7D?q=%22%3C%3E%27#f%22%3C%3E%60"},
      {"https://example.com/?a=b c", "https://example.com/?a=b%20c"},
      {"https://@example.com/", "https://example.com/"},  // an empty user name is no user name
  };
  for (const auto& c : cases) {
    testing::RecordingSystem system;
    const Status opened = open_external(system, c.url);
    ASSERT_TRUE(opened.ok()) << c.url << ": " << opened.error();
    EXPECT_EQ(system.opened(), std::vector<std::string>{c.opened}) << c.url;
  }
}

TEST(ExternalLink, RefusesEverythingElseBeforeAnySystemCall) {
  struct Case {
    std::string url;
    std::string message;
  };
  const Case cases[] = {
      {"http://example.com/", kOnlyHttps},
      {"HTTP://example.com/", kOnlyHttps},
      {"ftp://example.com/file", kOnlyHttps},
      {"file:///etc/passwd", kOnlyHttps},
      {"FILE:///C:/Windows/System32/calc.exe", kOnlyHttps},
      {"mailto:vet@example.com", kOnlyHttps},
      {"javascript:alert(1)", kOnlyHttps},
      {"httpsx://example.com", kOnlyHttps},
      {"example.com", url::kBadScheme},  // no scheme: the parser's text
      {"", url::kBadScheme},
      {"C:\\Windows\\notepad.exe", kOnlyHttps},  // scheme "c", like a browser reads it
      {"file:/C:/Windows/notepad.exe", kOnlyHttps},
      {"https://", url::kNoHost},
      {"https:example.com", url::kBadSlashes},
      {"https://example.com:99999/", url::kBadPort},
      {"https://exa mple.com/", url::kBadHostname},
      // Once opened as https://example.com/: the text ended at the NUL.
      {std::string("https://example.com/\0javascript:alert(1)", 40), "the URL holds a NUL character"},
      {std::string("java\0script:alert(1)", 21), "the URL holds a NUL character"},
      {"https://user:secret@example.com/", "Links with a user name or password do not open from quorvel"},
      {"https://app.example.com@evil.example/", "Links with a user name or password do not open from quorvel"},
      {"https://:pw@example.com/", "Links with a user name or password do not open from quorvel"},
#ifdef _WIN32
      {"https://fa\xC3\x9F.de/", "Bad hostname: the name holds a character this system would change"},
#endif
  };
  for (const auto& c : cases) {
    testing::RecordingSystem system;
    const Status opened = open_external(system, c.url);
    ASSERT_FALSE(opened.ok()) << c.url;
    EXPECT_FALSE(opened.error().empty()) << c.url;
    EXPECT_EQ(opened.error(), c.message) << c.url;
    EXPECT_TRUE(system.opened().empty()) << c.url;
  }
}

TEST(ExternalLink, DevBuildsAlsoOpenPlainHttpOnLoopbackForTheStandInService) {
  const struct {
    std::string url;
    bool plain_http_to_loopback;
    std::string opened;  // empty: refused with kOnlyHttps
  } cases[] = {
      {"http://127.0.0.1:8787/auth/v1/authorize?provider=google", true,
       "http://127.0.0.1:8787/auth/v1/authorize?provider=google"},
      {"http://LOCALHOST:8787/x", true, "http://localhost:8787/x"},
      {"http://127.0.0.1:8787/auth/v1/authorize", false, ""},
      {"http://example.com/", true, ""},
      {"http://127.0.0.2/", true, ""},
      {"http://localhost.example/", true, ""},
      {"ftp://127.0.0.1/", true, ""},
      {"file:///etc/passwd", true, ""},
  };
  for (const auto& c : cases) {
    testing::RecordingSystem system;
    const Status opened = open_external(system, c.url, c.plain_http_to_loopback);
    if (c.opened.empty()) {
      ASSERT_FALSE(opened.ok()) << c.url;
      EXPECT_EQ(opened.error(), kOnlyHttps) << c.url;
      EXPECT_TRUE(system.opened().empty()) << c.url;
    } else {
      ASSERT_TRUE(opened.ok()) << c.url << ": " << opened.error();
      EXPECT_EQ(system.opened(), std::vector<std::string>{c.opened}) << c.url;
    }
  }
}

}  // namespace
}  // namespace quorvel::about

#include "about/external_link.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "about/recording_system.h"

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
      {"https://example.com/caf\xC3\xA9", "https://example.com/caf%c3%a9"},
      {"https://[::1]/", "https://[::1]/"},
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
      {"example.com", curl_url_strerror(CURLUE_BAD_SCHEME)},  // no scheme: the parser's text
      {"", curl_url_strerror(CURLUE_BAD_SCHEME)},
      {"C:\\Windows\\notepad.exe", kOnlyHttps},  // scheme "c", like a browser reads it
      {"file:/C:/Windows/notepad.exe", kOnlyHttps},
      {"https://", curl_url_strerror(CURLUE_NO_HOST)},
      {"https:example.com", curl_url_strerror(CURLUE_BAD_SLASHES)},
      {"https://example.com:99999/", curl_url_strerror(CURLUE_BAD_PORT_NUMBER)},
      {"https://exa mple.com/", curl_url_strerror(CURLUE_BAD_HOSTNAME)},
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

}  // namespace
}  // namespace quorvel::about

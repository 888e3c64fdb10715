#include "common/url_reader.h"

#include <gtest/gtest.h>

#include "common/curl_library.h"
#include "common/url.h"

namespace quorvel::url {
namespace {

// Forms libcurl takes and the reader refuses: a host holding '%' once decoded, a scheme
// starting with a digit, an IPv6 zone id (which names an interface of this machine).
bool refused_on_purpose(std::string_view text) {
  for (const std::string_view stricter : {"https://exa%25mple.com/", "1https://x/", "https://[fe80::1%25eth0]/"}) {
    if (text == stricter) return true;
  }
  return false;
}

// The portable reader stands in for libcurl's parser where that is missing, so on Linux it
// is held against it: whatever it accepts comes out exactly as url::parse gives it, and
// what url::parse refuses it refuses too (it may refuse a little more).
TEST(UrlReader, AcceptsNothingTheLinuxParserRefusesAndNormalisesAlike) {
  const char* const texts[] = {
      // the app link and its look-alikes
      "quorvel://auth/callback?code=a%20b&state=x#access_token=t", "QUORVEL://Auth/callback",
      "quorvel://%61uth/callback", "quorvel:///auth/callback", "quorvel:////auth/callback",
      "quorvel://u:p@auth:9/x", "quorvel://au\xFFth/x", "quorvel://a%20b/x", "quorvel://a b/x",
      "quorvel://u@/x", "quorvel://[::1]/x", "quorvel:auth/callback", "quorvel://auth:99999/x",
      "quorvel://auth", "quorvel://a@b@auth/x",
      // https, its hosts
      "https://example.com", "HTTPS://App.Example.COM/Notes", "https://example.com:443/a/./b/../c",
      "https://example.com:8443/x?q=1#part", "  https://example.com/a\tb\n ", "https://example.com/a b",
      "https://example.com/caf\xC3\xA9", "https://b\xC3\xBC" "cher.example/", "https://fa\xC3\x9F.de/",
      "https://ex%41mple.com/", "https://%61pp.Example/x", "https:///app.example/x", "https:////app.example/x",
      "https://example.com/a\"<>`{}?q=\"<>'#f\"<>`", "https://example.com/?a=b c", "https://@example.com/",
      "https://user:secret@example.com/", "https://app.example.com@evil.example/", "https://:pw@example.com/",
      "https://a@b@example.com/", "https://example.com:/x", "https://example.com:0443/x", "https://example.com:0/",
      "https://example.com:65535/", "https://example.com:65536/", "https://example.com:99999/",
      "https://example.com:8x/", "https://example.com:-1/", "https://", "https:example.com", "https:/example.com",
      "https://exa mple.com/", "https://exa%20mple.com/", "https://exa%00mple.com/", "https://exa%0Ample.com/",
      "https://exa_mple.com/", "https://exa$mple.com/", "https://exa!mple.com/", "https://exa%25mple.com/",
      "https://example.com./", "https://example.com?x=1", "https://example.com#f", "https://example.com/?",
      "https://example.com/#", "https://example.com/a/../../b", "https://example.com/a/./", "https://example.com/..",
      "https://example.com/%2e%2e/x", "https://example.com/a\\b", "https://example.com\\a",
      "https://example.com/\x7f", "https://example.com/\x01x", "example.com", "", "1https://x/",
      "https://a%2Fb.example/", "https://a%3Ab.example/", "https://a%40b.example/",
      // numeric hosts
      "https://127.0.0.1/", "https://127.1/", "https://0x7f.1/", "https://0x7f000001/", "https://2130706433/",
      "https://0177.0.0.1/", "https://127.0.0.256/", "https://1.2.3.4.5/", "https://999.1.1.1/",
      "https://08.1.1.1/", "https://1.2.3/", "https://0x/", "https://4294967296/", "https://1.16777216/",
      // IPv6
      "https://[::1]/", "https://[::1]:8443/", "https://[0:0:0:0:0:0:0:1]/", "https://[::ffff:127.0.0.1]/",
      "https://[::FFFF:7f00:1]/", "https://[2001:DB8::0:1]/", "https://[2001:db8:0:0:1:0:0:1]/",
      "https://[1:2:3:4:5:6:7:8]/", "https://[1:2:3:4:5:6:7:8:9]/", "https://[::1/", "https://[::1]x/",
      "https://[fe80::1%25eth0]/", "https://[::g]/", "https://[:::1]/", "https://[1::2::3]/", "https://[]/",
      "https://[::]/", "https://[1:2:3:4:5:6:7::]/", "https://[::1.2.3.4]/", "https://[1:2:3:4:5:6:1.2.3.4]/",
      "https://[::ffff:127.07.0.01]/",
      // other schemes
      "http://LOCALHOST:8787/x", "http://127.0.0.1:8787/auth/v1/authorize?provider=google", "ftp://example.com:21/f",
      "ws://example.com:80/", "wss://example.com/", "file:///etc/passwd", "FILE:///C:/Windows/System32/calc.exe",
      "file:/C:/Windows/notepad.exe", "file://localhost/etc/passwd", "file://other/etc/passwd", "mailto:vet@example.com",
      "javascript:alert(1)", "httpsx://example.com", "C:\\Windows\\notepad.exe", "a+b-c.d://host/p",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const auto linux_parsed = parse(text);
    const auto read = read_url(text, &ascii_host);
    if (!linux_parsed) {
      EXPECT_FALSE(read) << "accepted as " << read->href << "; the Linux parser says: " << linux_parsed.error();
      continue;
    }
    if (!read) {
      if (refused_on_purpose(text)) continue;
      ADD_FAILURE() << "refused (" << read.error() << ") where the Linux parser gives " << linux_parsed->href;
      continue;
    }
    EXPECT_EQ(read->href, linux_parsed->href);
    EXPECT_EQ(read->scheme, linux_parsed->scheme);
    EXPECT_EQ(read->host, linux_parsed->host);
    EXPECT_EQ(read->port, linux_parsed->port);
    EXPECT_EQ(read->path, linux_parsed->path);
    EXPECT_EQ(read->query, linux_parsed->query);
    EXPECT_EQ(read->fragment, linux_parsed->fragment);
    EXPECT_EQ(read->has_credentials, linux_parsed->has_credentials);
  }
}

// Callers and tests hold these texts; they are libcurl's own.
TEST(UrlReader, ErrorTextsAreTheLinuxParsersOwn) {
  auto curl = curl::library();
  ASSERT_TRUE(curl) << curl.error();
  EXPECT_STREQ(kMalformedUrl, (*curl)->url_strerror(CURLUE_MALFORMED_INPUT));
  EXPECT_STREQ(kBadPort, (*curl)->url_strerror(CURLUE_BAD_PORT_NUMBER));
  EXPECT_STREQ(kNoHost, (*curl)->url_strerror(CURLUE_NO_HOST));
  EXPECT_STREQ(kBadFileUrl, (*curl)->url_strerror(CURLUE_BAD_FILE_URL));
  EXPECT_STREQ(kBadHostname, (*curl)->url_strerror(CURLUE_BAD_HOSTNAME));
  EXPECT_STREQ(kBadIpv6, (*curl)->url_strerror(CURLUE_BAD_IPV6));
  EXPECT_STREQ(kBadScheme, (*curl)->url_strerror(CURLUE_BAD_SCHEME));
  EXPECT_STREQ(kBadSlashes, (*curl)->url_strerror(CURLUE_BAD_SLASHES));
}

}  // namespace
}  // namespace quorvel::url

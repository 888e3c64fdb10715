// libcurl opened at its first use: the system's library with every function the program
// calls, and the texts of the two ways opening it fails.

#include "common/curl_library.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel::curl {
namespace {

TEST(CurlLibrary, TheSystemsLibraryOpensOnceWithEveryFunction) {
  const auto first = library();
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*library(), *first) << "opened a second time";
  const Library& curl = **first;
  CURLU* url = curl.url();
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(curl.url_set(url, CURLUPART_URL, "https://example.org:8443/a", 0), CURLUE_OK);
  char* port = nullptr;
  ASSERT_EQ(curl.url_get(url, CURLUPART_PORT, &port, 0), CURLUE_OK);
  EXPECT_STREQ(port, "8443");
  curl.free(port);
  curl.url_cleanup(url);
}

TEST(CurlLibrary, AMissingOrForeignLibraryIsRefusedWithItsReason) {
  struct Case {
    const char* file_name;
    std::string error_start;
  };
  const Case cases[] = {
      {"libquorvel-absent.so.4", "libcurl could not be loaded: libquorvel-absent.so.4: cannot open shared object file"},
      // A library that opens but is not libcurl.
      {"libm.so.6", "libcurl (libm.so.6) is too old: it has no curl_global_init"},
  };
  for (const Case& c : cases) {
    const auto opened = open_library(c.file_name);
    ASSERT_FALSE(opened) << c.file_name;
    EXPECT_EQ(opened.error().substr(0, c.error_start.size()), c.error_start);
  }
}

}  // namespace
}  // namespace quorvel::curl

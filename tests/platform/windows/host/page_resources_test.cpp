// The page as quorvel.exe carries it: the built files and the policy from the executable's
// resources, byte for byte, and nothing else.

#include "platform/windows/host/page_resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "test_paths.h"

namespace quorvel::platform::windows {
namespace {

// Compares what the executable carries as resources with the files on disk that it was built from.
// The helper reads a file in binary mode, so line endings stay as they are, and gives an empty
// string when the file cannot be opened; both tests therefore assert that the disk side is not
// empty before they rely on it. Paths outside the page's set must find nothing.
std::string read(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

TEST(PageResources, EachPageFileIsTheBuiltFileWithItsType) {
  struct Case {
    const char* path;
    const char* file;
    const char* type;
  };
  // The root path and /index.html must both give the same file.
  for (const Case& c : {Case{"/", "index.html", "text/html"}, Case{"/index.html", "index.html", "text/html"},
                        Case{"/panel.css", "panel.css", "text/css"}, Case{"/panel.js", "panel.js", "text/javascript"},
                        Case{"/auth-client.js", "auth-client.js", "text/javascript"}}) {
    const auto found = find_page_file(c.path);
    ASSERT_TRUE(found) << c.path;
    EXPECT_EQ(found->content_type, c.type) << c.path;
    const std::string built = read(std::string(QUORVEL_PAGE_BUILD_DIR) + "/" + c.file);
    ASSERT_FALSE(built.empty()) << c.file;
    // Compared inside EXPECT_TRUE so that a mismatch prints the path and not the contents of both
    // files.
    EXPECT_TRUE(found->bytes == built) << c.path;
  }
  // Lookup is by exact path: a shortened name, a trailing slash or a parent step must not reach a
  // file.
  for (const char* other : {"/favicon.ico", "/index.htm", "", "/panel.js/", "/../panel.js"}) {
    EXPECT_FALSE(find_page_file(other)) << other;
  }
}

TEST(PageResources, ThePolicyIsTheFilesLineWithoutItsLineBreak) {
  std::string policy = read(std::string(QUORVEL_SOURCE_TREE) + "/panel/content-security-policy.txt");
  while (!policy.empty() && (policy.back() == '\n' || policy.back() == '\r')) policy.pop_back();
  ASSERT_FALSE(policy.empty());
  EXPECT_EQ(content_security_policy(), policy);
  EXPECT_NE(content_security_policy().find("default-src 'self'"), std::string_view::npos);
}

}  // namespace
}  // namespace quorvel::platform::windows

// What the make targets a newcomer runs first would build and start, read from make's dry
// run: the demo and the dev program each build only their own programs, in their own
// folders, never the test tree.

#include <gtest/gtest.h>

#include <sstream>

#include "test_paths.h"
#include "tools/child_process.h"

namespace quorvel::testing {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(MakeTargets, DemoAndDevBuildOnlyTheProgramsTheyRun) {
  const struct {
    std::string target;
    std::string folder;
    std::string flavour;
    std::string built;  // the --target list
    std::string runs;   // a command line that starts what was built
  } cases[] = {
      {"demo", "/nonexistent/demo-folder", "demo", "quorvel quorvel-screenshot quorvel-bridge",
       "bash scripts/demo.sh /nonexistent/demo-folder"},
      {"dev", "/nonexistent/dev-folder", "dev", "quorvel", "/nonexistent/dev-folder/bin/quorvel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const ChildRun dry = run_child("/usr/bin/make", {"-n", "-C", QUORVEL_SOURCE_TREE, c.target,
                                                     "DEMO_DIR=/nonexistent/demo-folder", "DEV_DIR=/nonexistent/dev-folder",
                                                     "BUILD_DIR=/nonexistent/test-tree", "JOBS=1"},
                                   "");
    ASSERT_EQ(dry.exit_code, 0) << dry.err;
    std::vector<std::string> configures, builds;
    bool runs = false;
    for (const std::string& line : lines_of(dry.out)) {
      EXPECT_EQ(line.find("-B /nonexistent/test-tree"), std::string::npos) << "the test tree is configured: " << line;
      EXPECT_EQ(line.find("npm --prefix panel run"), std::string::npos) << "the page's own bundle is built: " << line;
      if (line.starts_with("cmake -S")) configures.push_back(line);
      if (line.starts_with("cmake --build")) builds.push_back(line);
      runs |= line.find(c.runs) != std::string::npos;
    }
    ASSERT_EQ(configures.size(), 1u) << dry.out;
    EXPECT_NE(configures[0].find("-B " + c.folder + " "), std::string::npos) << configures[0];
    EXPECT_NE(configures[0].find("-DQUORVEL_BUILD_ENV=" + c.flavour + " "), std::string::npos) << configures[0];
    EXPECT_NE(configures[0].find("-DQUORVEL_TESTS=OFF"), std::string::npos) << configures[0];
    EXPECT_EQ(builds, std::vector<std::string>{"cmake --build " + c.folder + " -j 1 --target " + c.built}) << dry.out;
    EXPECT_TRUE(runs) << dry.out;
  }
}

}  // namespace
}  // namespace quorvel::testing

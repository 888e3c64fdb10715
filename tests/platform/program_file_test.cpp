/*
 * Checks how the program's path is derived from that of the running executable: either that path
 * itself or a named file in the same folder. The tests pass the running path in, so the result
 * does not depend on where the test program lies.
 */
#include "platform/api/program_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace quorvel::platform {
namespace {

using quorvel::testing::TempFolder;

TEST(ProgramFile, NamesTheRunningExecutableOrTheProgramBesideIt) {
  TempFolder folder;
  // This file is never created, yet the first case succeeds: the running path is returned without
  // a look at the disk, and the program name plays no part.
  const auto tool = folder / "tool";
  quorvel::testing::write_file(folder / "program", "");
  std::filesystem::create_directories(folder / "a-folder");
  struct Case {
    const char* name;
    ProgramFile which;
    const char* program_name;
    std::string expected;  // the path, or the failure's text
    bool succeeds;
  };
  const std::vector<Case> cases = {
      {"the program itself", ProgramFile::RunningExecutable, "absent", tool.string(), true},
      {"the program beside a tool", ProgramFile::BesideRunningExecutable, "program", (folder / "program").string(),
       true},
      {"no program beside the tool", ProgramFile::BesideRunningExecutable, "absent",
       "the quorvel program is not beside tool: " + (folder / "absent").string() + " is missing", false},
      {"a folder of the program's name", ProgramFile::BesideRunningExecutable, "a-folder",
       "the quorvel program is not beside tool: " + (folder / "a-folder").string() + " is missing", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = program_file(c.which, tool, c.program_name);
    ASSERT_EQ(static_cast<bool>(found), c.succeeds);
    // One field serves both outcomes; the assertion above ensures that the side read here exists.
    EXPECT_EQ(c.succeeds ? found->string() : found.error(), c.expected);
  }
}

TEST(ProgramFile, AnUnknownRunningExecutableStaysAFailure) {
  // The failure comes back word for word, since without a running path there is no folder to
  // search.
  const auto found = program_file(ProgramFile::BesideRunningExecutable,
                                  Result<std::filesystem::path>(fail("no /proc")), "quorvel");
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), "no /proc");
}

}  // namespace
}  // namespace quorvel::platform

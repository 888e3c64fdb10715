#pragma once
// Which file a desktop names as the quorvel program: in the start-up entry, as the handler
// of sign-in links, and in the signature and managed-installation checks. The same on
// every desktop.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "common/result.h"

namespace quorvel::platform {

enum class ProgramFile {
  // The program itself is running.
  RunningExecutable,
  // A tool runs beside the program (quorvel-bridge drives the real desktop): registering
  // the tool would start it at sign-in and hand it the user's sign-in links.
  BesideRunningExecutable,
};

// `running` itself, or the file `program_name` in its folder, which must be there.
inline Result<std::filesystem::path> program_file(ProgramFile which, Result<std::filesystem::path> running,
                                                  std::string_view program_name) {
  if (!running || which == ProgramFile::RunningExecutable) return running;
  const std::filesystem::path program = running->parent_path() / std::filesystem::path(std::string(program_name));
  std::error_code error;
  if (!std::filesystem::is_regular_file(program, error)) {
    return fail("the quorvel program is not beside " + running->filename().string() + ": " + program.string() +
                " is missing");
  }
  return program;
}

}  // namespace quorvel::platform

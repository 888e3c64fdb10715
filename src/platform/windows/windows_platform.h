#pragma once
// The real Win32 desktop of the signed-in user, without a panel window: a host adds its own.

#include <memory>

#include "common/result.h"
#include "platform/api/platform.h"
#include "platform/api/program_file.h"

namespace quorvel::platform::windows {

// `program` says which file it registers as the program.
Result<std::unique_ptr<Platform>> make_windows_platform(ProgramFile program = ProgramFile::RunningExecutable);

}  // namespace quorvel::platform::windows

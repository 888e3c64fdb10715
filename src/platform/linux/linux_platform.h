#pragma once

#include <memory>

#include "common/result.h"
#include "platform/api/platform.h"
#include "platform/api/program_file.h"

namespace quorvel::platform::linux_desktop {

// The real X11 desktop of the signed-in user; `program` says which file it registers as the
// program.
Result<std::unique_ptr<Platform>> make_linux_platform(ProgramFile program = ProgramFile::RunningExecutable);

}  // namespace quorvel::platform::linux_desktop

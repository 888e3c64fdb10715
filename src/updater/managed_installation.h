#pragma once
// Installations the organisation manages are never updated by the program: on Windows one
// under a machine-wide program folder, on Linux one under a system prefix or owned by
// another user (root). One the program cannot replace (a build tree) is left alone too.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/api/installation.h"
#include "platform/api/system.h"

namespace quorvel::updater {

using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The path, lower-cased, begins with the lower-cased value of ProgramFiles, ProgramW6432 or
// ProgramFiles(x86) (each only when set) with its trailing backslashes replaced by one.
bool under_program_files(std::string_view executable, const EnvLookup& env);

// /usr/, /opt/, /snap/ and the root folders of programs and libraries.
bool under_system_prefix(std::string_view executable);

// An executable whose path cannot be found counts as not managed.
bool installation_managed(platform::System& system, platform::Installation& installation);

}  // namespace quorvel::updater

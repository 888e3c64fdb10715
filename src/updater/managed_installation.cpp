/*
 * Decides whether the running executable belongs to an installation that must not be updated,
 * trying the path tests first and asking the installation for its facts only when neither matches.
 */
#include "updater/managed_installation.h"

#include "common/ascii.h"

namespace quorvel::updater {

bool under_program_files(std::string_view executable, const EnvLookup& env) {
  const std::string path = ascii::lowered(executable);
  for (const char* variable : {"ProgramFiles", "ProgramW6432", "ProgramFiles(x86)"}) {
    const auto value = env(variable);
    if (!value) continue;
    std::string folder = ascii::lowered(*value);
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    // The closing backslash makes the match end at a folder boundary: "c:\program files\" does not
    // match "c:\program files extra\app.exe".
    folder += '\\';
    if (path.starts_with(folder)) return true;
  }
  return false;
}

bool under_system_prefix(std::string_view executable) {
  for (const std::string_view prefix : {"/usr/", "/opt/", "/snap/", "/bin/", "/sbin/", "/lib/", "/lib64/"}) {
    if (executable.starts_with(prefix)) return true;
  }
  return false;
}

bool installation_managed(platform::System& system, platform::Installation& installation) {
  const auto executable = system.program_executable();
  if (!executable) return false;
  const std::string path = executable->string();
  if (under_program_files(path, [&system](const std::string& name) { return system.env(name); })) return true;
  if (under_system_prefix(path)) return true;
  const platform::InstallationFacts facts = installation.facts();
  // Either fact is enough: another owner, or files that this process cannot replace.
  return facts.foreign_owner || !facts.replaceable;
}

}  // namespace quorvel::updater

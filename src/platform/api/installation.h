#pragma once
// The running program's installation, as the updater needs it: where it stands, putting a
// verified release in its place, and starting the installed program again.

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quorvel::platform {

struct InstallationFacts {
  // The program stands where it can replace itself (on Linux: the per-user layout with
  // its `current` link); false for a build tree or a copy unpacked by hand.
  bool replaceable = false;
  // Its files belong to the system or another user (on Linux: not the running user, as
  // for a root-owned installation), so the program may not change them.
  bool foreign_owner = false;
};

class Installation {
 public:
  virtual ~Installation() = default;

  // The manifest's name for this build: the system and architecture joined by a hyphen,
  // "linux-x86_64" or "windows-x86_64".
  virtual std::string platform_key() = 0;

  virtual InstallationFacts facts() = 0;

  // Puts a downloaded and verified release package (the file, read as it is unpacked)
  // beside the running version and makes it the one that starts next, in one step that a
  // crash cannot leave half done. The running program keeps running; the previous version
  // stays until settle(). Never on the UI thread: unpacking takes its time.
  virtual Status install(const std::filesystem::path& package, std::string_view version) = 0;

  // Starts the installed program with this process's arguments in place of this one. Does
  // not return on a real desktop. `install_failed` tells the new process that the
  // install before it did not succeed, so it does not retry at once.
  virtual void restart(bool install_failed) = 0;

  // Once the program has started: removes what earlier updates left (previous versions,
  // unfinished unpacking).
  virtual void settle() = 0;
};

// Set in the environment of a restart that followed a failed install.
inline constexpr const char* kInstallFailedVariable = "QUORVEL_UPDATE_INSTALL_FAILED";

}  // namespace quorvel::platform

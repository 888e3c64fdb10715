#pragma once
// The per-user installation on Linux, as `make install` lays it out and updates switch it:
//
//   <prefix>/lib/quorvel/                 the installation root
//     versions/<version>/bin/quorvel      one complete program per version (a release
//     versions/<version>/...              tarball holds exactly this folder's contents)
//     current -> versions/<version>       the version that starts; switched by one rename
//   <prefix>/bin/quorvel -> ../lib/quorvel/current/bin/quorvel
//
// A crash at any moment leaves `current` naming a complete version: new versions are
// unpacked under a hidden name, synced, renamed into place, and only then linked.

#include <filesystem>
#include <optional>
#include <string_view>

namespace quorvel::platform::linux_desktop {

struct InstallLayout {
  std::filesystem::path root;
  std::filesystem::path version_folder;  // root/versions/<version>
  std::filesystem::path program_name;    // the executable's file name
};

inline constexpr std::string_view kVersionsFolder = "versions";
inline constexpr std::string_view kCurrentLink = "current";
// Names under versions/ and the root that only an unfinished update leaves behind.
inline constexpr std::string_view kIncomingPrefix = ".incoming-";
inline constexpr std::string_view kLinkPrefix = ".current-";

// Where the running executable (its real path) stands in the layout, if it does:
// <root>/versions/<version>/bin/<name>.
std::optional<InstallLayout> layout_of(const std::filesystem::path& executable);

// The path that keeps starting the installed program across updates (root/current/bin/
// <name>) for an executable in the layout; the executable itself otherwise.
std::filesystem::path lasting_program_path(const std::filesystem::path& executable);

// A version as a folder name: letters, digits, ".", "-", "+" and "_", not starting with a
// dot, at most 64 characters. Manifest text never becomes any other path.
bool valid_version_folder_name(std::string_view version);

// A path inside a release archive, safe to unpack under a folder: relative, no "..", no
// empty or "." pieces after a leading "./" is dropped. Nullopt when unsafe.
std::optional<std::filesystem::path> safe_archive_path(std::string_view name);

}  // namespace quorvel::platform::linux_desktop

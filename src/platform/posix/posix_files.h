#pragma once
// File operations shared by the POSIX desktops (the Linux port and the fake desktop, whose
// files are the real file system). Failures carry the system's own text (strerror).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quorvel::platform::posix {

// The whole file; nullopt when it does not exist; a failure for any other problem.
Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& path);

// The temporary sibling used by atomic_replace: the extension replaced by "tmp", or "tmp"
// added when the name has none (settings.json -> settings.tmp, session -> session.tmp).
std::filesystem::path temporary_path_for(const std::filesystem::path& target);

// Creates missing folders, writes the bytes to the temporary sibling, flushes it to disk,
// renames it over the target and flushes the folder, so that after a crash the target holds
// either the old or the new bytes whole.
Status atomic_replace(const std::filesystem::path& path, std::string_view bytes);

// Succeeds when the file is gone afterwards, including when it never existed.
Status delete_file(const std::filesystem::path& path);

// Creates the folder and its missing ancestors.
Status create_folders(const std::filesystem::path& folder);

// The running program's own file.
Result<std::filesystem::path> own_executable();

// The system's own text for an errno value, unchanged ("Permission denied").
std::string error_text(int error);

namespace testing {
// Called by atomic_replace after the temporary file is written and flushed and before the
// rename. Only tests set it (to stop a process at that point); null otherwise.
using AfterTemporaryWritten = void (*)(const std::filesystem::path& temporary);
void set_after_temporary_written(AfterTemporaryWritten hook);
}  // namespace testing

}  // namespace quorvel::platform::posix

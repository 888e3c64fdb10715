/*
 * Unpacks a release tarball beside the running version, switches to it and starts it. install
 * fills a hidden folder, checks and syncs it, renames it to its version and then replaces the
 * `current` link; restart executes the program through that link, and settle removes leftover
 * folders and links. They share the layout found by the constructor; without one, install refuses,
 * settle does nothing and restart runs the same executable again.
 */
#include "platform/linux/linux_installation.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

#include "common/random_hex.h"
#include "common/trace.h"

namespace quorvel::platform::linux_desktop {
namespace {

struct ReaderDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriterDeleter {
  void operator()(archive* a) const { archive_write_free(a); }
};

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

// Makes a finished rename or unpacking survive a power cut before the next step relies on it.
Status sync_folder(const std::filesystem::path& folder, bool whole_file_system) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(errno_text("Could not open " + folder.string()));
  // syncfs writes out the whole file system holding the folder, which covers the unpacked files
  // without opening each one; fsync on the folder is enough to keep a rename made in it.
  const int synced = whole_file_system ? ::syncfs(fd) : ::fsync(fd);
  // close may overwrite errno, and the message below needs the value from the sync.
  const int saved = errno;
  ::close(fd);
  errno = saved;
  if (synced != 0) return fail(errno_text("Could not sync " + folder.string()));
  return Status::success();
}

// A relative link's target, read from the folder that holds the link, stays inside the
// version folder (checked on the names; the unpacked links are checked again on disk).
bool link_stays_inside(const std::filesystem::path& link_name, std::string_view target) {
  if (target.empty() || target.front() == '/') return false;
  // For the link bin/x, the target ../lib/y gives lib/y and passes, while ../../y gives ../y and
  // is refused.
  const std::filesystem::path resolved = (link_name.parent_path() / target).lexically_normal();
  return !resolved.empty() && *resolved.begin() != "..";
}

// Where each unpacked link leads once every link on the way is followed: still inside
// `into`. Catches chains whose names look harmless one by one ("a" -> ".", "b" -> "a/..").
Status links_stay_inside(const std::filesystem::path& into, const std::vector<std::filesystem::path>& links) {
  std::error_code error;
  const auto root = std::filesystem::canonical(into, error);
  if (error) return fail("Could not check the release's links: " + error.message());
  for (const auto& link : links) {
    const auto resolved = std::filesystem::weakly_canonical(into / link, error);
    // Compares path components, not characters, so a root ending in v1 is not taken for a prefix
    // of v10. The link passes only when the whole root was matched.
    const auto [root_end, unused] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    if (error || root_end != root.end()) return fail("The release holds a link outside its folder: " + link.string());
  }
  return Status::success();
}

// Copies the tarball entry by entry, checking name, type and declared size before an entry is
// created. On failure it leaves what was unpacked so far, which install removes.
Status unpack(const std::filesystem::path& package, const std::filesystem::path& into, const UnpackLimits& limits) {
  std::unique_ptr<archive, ReaderDeleter> reader(archive_read_new());
  std::unique_ptr<archive, WriterDeleter> writer(archive_write_disk_new());
  if (!reader || !writer) return fail("Could not start unpacking the release");
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  // Every name is checked relative (safe_archive_path) and then placed under `into`, an
  // absolute path; libarchive still refuses ".." and writing through links.
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                   ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                   ARCHIVE_EXTRACT_SECURE_SYMLINKS);
  if (archive_read_open_filename(reader.get(), package.c_str(), 1 << 16) != ARCHIVE_OK) {
    return fail(std::string("The release is not a tarball: ") + archive_error_string(reader.get()));
  }
  archive_entry* entry = nullptr;
  int entries = 0;
  std::uint64_t total = 0;
  std::vector<std::filesystem::path> links;
  for (;;) {
    const int got = archive_read_next_header(reader.get(), &entry);
    if (got == ARCHIVE_EOF) break;
    if (got != ARCHIVE_OK) return fail(std::string("The release is damaged: ") + archive_error_string(reader.get()));
    const char* raw_name = archive_entry_pathname(entry);
    const auto name = safe_archive_path(raw_name ? raw_name : "");
    if (!name) {
      // "./" itself names the folder we unpack into.
      if (raw_name && (std::string_view(raw_name) == "./" || std::string_view(raw_name) == ".")) continue;
      return fail("The release holds a path outside its folder");
    }
    const auto type = archive_entry_filetype(entry);
    if (archive_entry_hardlink(entry) != nullptr ||
        (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)) {
      return fail("The release holds an entry that is not a file, folder or link: " + name->string());
    }
    if (type == AE_IFLNK) {
      const char* target = archive_entry_symlink(entry);
      if (!target || !link_stays_inside(*name, target)) {
        return fail("The release holds a link outside its folder: " + name->string());
      }
      // Kept for links_stay_inside, which can follow links only once everything is on disk.
      links.push_back(*name);
    }
    // Refuses by the declared size before the file is created; a header may leave the size out, so
    // the data loop below counts for itself.
    if (archive_entry_size_is_set(entry) && static_cast<std::uint64_t>(archive_entry_size(entry)) > limits.max_entry_bytes) {
      return fail(kReleaseTooLarge);
    }
    archive_entry_set_pathname(entry, (into / *name).c_str());
    // No set-id bits and nothing writable by others, whatever the archive says.
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
    if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) {
      return fail(std::string("Could not unpack the release: ") + archive_error_string(writer.get()));
    }
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int read;
    while ((read = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
      // Counted as written, whatever the header claimed (sparse entries included).
      total += size;
      // offset + size bounds one file's length, holes included: with a limit of 100, a 10-byte
      // block at offset 95 reaches 105 and is refused before it is written. total adds up the data
      // of all entries. The sign is tested first, as the cast would turn a negative offset into a
      // huge number.
      if (offset < 0 || static_cast<std::uint64_t>(offset) + size > limits.max_entry_bytes ||
          total > limits.max_total_bytes) {
        return fail(kReleaseTooLarge);
      }
      if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK) {
        return fail(std::string("Could not unpack the release: ") + archive_error_string(writer.get()));
      }
    }
    if (read != ARCHIVE_EOF) return fail(std::string("The release is damaged: ") + archive_error_string(reader.get()));
    if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
      return fail(std::string("Could not unpack the release: ") + archive_error_string(writer.get()));
    }
    ++entries;
  }
  // Closing applies folder permissions and times that libarchive holds back until the end, so it
  // comes before the link check and the caller's sync.
  if (archive_write_close(writer.get()) != ARCHIVE_OK) {
    return fail(std::string("Could not unpack the release: ") + archive_error_string(writer.get()));
  }
  // A tarball with only "./" ends up here, as that entry is skipped before counting.
  if (entries == 0) return fail("The release is empty");
  return links_stay_inside(into, links);
}

// This process's arguments as it was started with them.
std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < all.size()) {
    // Each argument ends in a NUL. For "quorvel" and "--tray" the NULs are at 7 and 14, and start
    // ends at 15, the full size. An empty argument is kept.
    const auto end = all.find('\0', start);
    arguments.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return arguments;
}

}  // namespace

// An empty path means the running program itself. If its link cannot be read or the path does not
// fit the layout, layout_ stays empty.
LinuxInstallation::LinuxInstallation(std::filesystem::path executable, StepHook on_step, UnpackLimits limits)
    : on_step_(std::move(on_step)), limits_(limits) {
  if (executable.empty()) {
    std::error_code error;
    executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) executable.clear();
  }
  if (!executable.empty()) layout_ = layout_of(executable);
}

void LinuxInstallation::step(std::string_view name) const {
  if (on_step_) on_step_(name);
}

std::string LinuxInstallation::platform_key() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-unknown";
#endif
}

InstallationFacts LinuxInstallation::facts() {
  InstallationFacts facts;
  if (!layout_) return facts;
  std::error_code error;
  const auto current = layout_->root / kCurrentLink;
  // Replaceable only while `current` is a link to the very folder this program runs from; after a
  // switch to another version it is false until the restart.
  const bool linked = std::filesystem::is_symlink(current, error) &&
                      std::filesystem::equivalent(current, layout_->version_folder, error) && !error;
  facts.replaceable = linked;
  for (const auto& path : {layout_->root, layout_->version_folder}) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || info.st_uid != ::geteuid()) facts.foreign_owner = true;
  }
  return facts;
}

Status LinuxInstallation::install(const std::filesystem::path& package, std::string_view version) {
  if (!layout_) return fail("This copy of the program is not an installation that updates can replace");
  if (!valid_version_folder_name(version)) return fail("The release's version cannot name a folder");
  // Lies under versions/ so that the later rename stays within one folder; the leading dot keeps
  // it apart from any valid version name.
  const auto incoming = layout_->root / kVersionsFolder / (std::string(kIncomingPrefix) + random_hex(12));
  const Status done = unpack_and_switch(*layout_, package, version, incoming);
  if (!done) {
    std::error_code ignored;
    std::filesystem::remove_all(incoming, ignored);
  }
  return done;
}

Status LinuxInstallation::unpack_and_switch(const InstallLayout& layout, const std::filesystem::path& package,
                                            std::string_view version, const std::filesystem::path& incoming) {
  std::error_code error;
  const auto versions = layout.root / kVersionsFolder;
  const auto target = versions / std::string(version);
  // Must come before the removal of target below, which would otherwise delete the folder
  // `current` leads to.
  if (std::filesystem::equivalent(layout.root / kCurrentLink, target, error) && !error) {
    return fail("Version " + std::string(version) + " is already the installed one");
  }
  if (!std::filesystem::create_directory(incoming, error) || error) {
    return fail("Could not create " + incoming.string() + ": " + error.message());
  }
  step("unpacking");
  if (Status unpacked = unpack(package, incoming, limits_); !unpacked) return unpacked;
  const auto program = incoming / "bin" / layout.program_name;
  if (!std::filesystem::is_regular_file(program, error) || ::access(program.c_str(), X_OK) != 0) {
    return fail("The release has no program at bin/" + layout.program_name.string());
  }
  // The contents must be on disk before the rename, or a power cut could keep the final name with
  // files missing.
  if (Status synced = sync_folder(incoming, true); !synced) return synced;
  step("unpacked");

  // A folder of that name is left from an update that never switched to it.
  std::filesystem::remove_all(target, error);
  if (error) return fail("Could not remove " + target.string() + ": " + error.message());
  std::filesystem::rename(incoming, target, error);
  if (error) return fail("Could not move the release into place: " + error.message());
  if (Status synced = sync_folder(versions, false); !synced) return synced;
  step("placed");

  const auto link = layout.root / (std::string(kLinkPrefix) + random_hex(12));
  // The target is relative, as in versions/1.4.0, so it still holds if the root is moved. The link
  // gets a temporary name because creating one fails where a link already exists.
  std::filesystem::create_symlink(std::filesystem::path(kVersionsFolder) / std::string(version), link, error);
  if (error) return fail("Could not link the new version: " + error.message());
  step("linked");
  // rename replaces the old link in one step, so `current` names either the old or the new version
  // throughout.
  std::filesystem::rename(link, layout.root / kCurrentLink, error);
  if (error) {
    std::filesystem::remove(link, error);
    return fail("Could not switch to the new version: " + error.message());
  }
  if (Status synced = sync_folder(layout.root, false); !synced) return synced;
  step("switched");
  return Status::success();
}

// Replaces this process and does not return: if neither exec succeeds, it exits. The arguments it
// was started with are passed on.
void LinuxInstallation::restart(bool install_failed) {
  std::vector<std::string> arguments = own_arguments();
  std::filesystem::path program = "/proc/self/exe";
  // Goes through `current`, so a version switched to since the start is the one that runs.
  if (layout_) program = layout_->root / kCurrentLink / "bin" / layout_->program_name;
  if (arguments.empty()) arguments.push_back(program.string());
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // The environment survives the exec and carries the outcome to the new process; clearing the
  // variable keeps an older failure from being reported again.
  if (install_failed) {
    ::setenv(kInstallFailedVariable, "1", 1);
  } else {
    ::unsetenv(kInstallFailedVariable);
  }
  // Nothing this process opened may reach the new program (single-instance locks above all).
  ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
  ::execv(program.c_str(), argv.data());
  trace(errno_text("restart into " + program.string() + " failed"));
  // The version we run from is still on disk: start it again rather than leave nothing.
  ::execv("/proc/self/exe", argv.data());
  trace(errno_text("restart failed"));
  std::_Exit(1);
}

void LinuxInstallation::settle() {
  if (!layout_) return;
  // directory_iterator throws when a folder cannot be read; tidying is optional, so the failure is
  // traced and the program goes on.
  try {
    settle_folders(*layout_);
  } catch (const std::exception& failure) {
    trace(std::string("could not tidy the installation: ") + failure.what());
  }
}

// Keeps the folder `current` leads to and the one running, and removes the others under versions/,
// unfinished .incoming- folders included, so it must not run during an install. With 1.5.0 linked
// and 1.4.0 running, 1.3.0 goes.
void LinuxInstallation::settle_folders(const InstallLayout& layout) {
  std::error_code error;
  const auto current = std::filesystem::canonical(layout.root / kCurrentLink, error);
  // Without a readable `current` nothing tells which version to keep, so nothing is removed.
  if (error) return;
  const auto running = std::filesystem::canonical(layout.version_folder, error);
  if (error) return;
  for (const auto& entry : std::filesystem::directory_iterator(layout.root / kVersionsFolder)) {
    const auto path = std::filesystem::canonical(entry.path(), error);
    if (error || path == current || path == running) continue;
    std::filesystem::remove_all(entry.path(), error);
    if (error) trace("could not remove the previous version " + entry.path().string() + ": " + error.message());
  }
  for (const auto& entry : std::filesystem::directory_iterator(layout.root)) {
    // `current` itself lacks the leading dot and stays; remove deletes the link, not the folder it
    // names.
    if (entry.path().filename().string().starts_with(kLinkPrefix)) std::filesystem::remove(entry.path(), error);
  }
}

}  // namespace quorvel::platform::linux_desktop

#pragma once
// Updates on Linux: a release is a gzip tarball of one version folder of the per-user
// layout (install_layout.h). Installing unpacks it (streamed from the file, within
// UnpackLimits, links only to places inside the version folder) beside the running version and switches
// `current` to it with one rename; restarting executes `current`'s program with this
// process's arguments in place of this process.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/api/installation.h"
#include "platform/linux/install_layout.h"

namespace quorvel::platform::linux_desktop {

// What unpacking a release may write: a small signed tarball must not fill the disk. A
// release is the program and its page, far below both.
struct UnpackLimits {
  std::uint64_t max_entry_bytes = std::uint64_t{512} << 20;
  std::uint64_t max_total_bytes = std::uint64_t{1} << 30;
};

inline constexpr char kReleaseTooLarge[] = "The release unpacks to more than quorvel accepts";

class LinuxInstallation final : public Installation {
 public:
  // Steps of install(), in order, named for tests that stop the process between them.
  using StepHook = std::function<void(std::string_view step)>;

  // `executable`: the running program's real path; empty means this process's own.
  explicit LinuxInstallation(std::filesystem::path executable = {}, StepHook on_step = {},
                             UnpackLimits limits = {});

  std::string platform_key() override;
  InstallationFacts facts() override;
  Status install(const std::filesystem::path& package, std::string_view version) override;
  void restart(bool install_failed) override;
  void settle() override;

 private:
  Status unpack_and_switch(const InstallLayout& layout, const std::filesystem::path& package,
                           std::string_view version, const std::filesystem::path& incoming);
  void step(std::string_view name) const;
  static void settle_folders(const InstallLayout& layout);

  std::optional<InstallLayout> layout_;
  StepHook on_step_;
  UnpackLimits limits_;
};

}  // namespace quorvel::platform::linux_desktop

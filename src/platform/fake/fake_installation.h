#pragma once
// The fake desktop's installation: installs and restarts are recorded, not done; the
// facts, the platform key and an install failure are set by tests.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/installation.h"

namespace quorvel::platform::fake {

class FakeInstallation final : public Installation {
 public:
  struct Installed {
    std::string package;  // the package file's bytes at install time
    std::string version;
  };

  // --- set-up -------------------------------------------------------------------------
  void set_platform_key(std::string key);
  void set_facts(InstallationFacts facts);
  void fail_install(std::optional<std::string> error);

  // --- observation --------------------------------------------------------------------
  std::vector<Installed> installed() const;
  // One entry per restart: whether it followed a failed install.
  std::vector<bool> restarts() const;
  int settled() const;

  // --- Installation -------------------------------------------------------------------
  std::string platform_key() override;
  InstallationFacts facts() override;
  Status install(const std::filesystem::path& package, std::string_view version) override;
  void restart(bool install_failed) override;
  void settle() override;

 private:
  mutable std::mutex mutex_;
  std::string platform_key_ = "windows-x86_64";
  InstallationFacts facts_{true, false};
  std::optional<std::string> install_error_;
  std::vector<Installed> installed_;
  std::vector<bool> restarts_;
  int settled_ = 0;
};

}  // namespace quorvel::platform::fake

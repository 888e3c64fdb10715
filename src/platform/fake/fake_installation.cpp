/*
 * Keeps an installation in memory: setters stage the answers, the interface calls return them or
 * append to a log, and the observers hand back copies of that log. One mutex guards it all, so a
 * test can look on while another thread installs. The package file is read, but not run or
 * changed.
 */
#include "platform/fake/fake_installation.h"

#include <fstream>
#include <iterator>

namespace quorvel::platform::fake {

void FakeInstallation::set_platform_key(std::string key) {
  std::lock_guard lock(mutex_);
  platform_key_ = std::move(key);
}

void FakeInstallation::set_facts(InstallationFacts facts) {
  std::lock_guard lock(mutex_);
  facts_ = facts;
}

void FakeInstallation::fail_install(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  install_error_ = std::move(error);
}

std::vector<FakeInstallation::Installed> FakeInstallation::installed() const {
  std::lock_guard lock(mutex_);
  return installed_;
}

std::vector<bool> FakeInstallation::restarts() const {
  std::lock_guard lock(mutex_);
  return restarts_;
}

int FakeInstallation::settled() const {
  std::lock_guard lock(mutex_);
  return settled_;
}

std::string FakeInstallation::platform_key() {
  std::lock_guard lock(mutex_);
  return platform_key_;
}

InstallationFacts FakeInstallation::facts() {
  std::lock_guard lock(mutex_);
  return facts_;
}

Status FakeInstallation::install(const std::filesystem::path& package, std::string_view version) {
  std::lock_guard lock(mutex_);
  // A staged error wins before the file is touched. It is not used up: installs keep failing, and
  // leave no record, until fail_install(std::nullopt) clears it.
  if (install_error_) return fail(*install_error_);
  std::ifstream in(package, std::ios::binary);
  if (!in) return fail("Could not read " + package.string());
  // The bytes are copied out, so the record holds even if the package is deleted afterwards.
  installed_.push_back({std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                        std::string(version)});
  return Status::success();
}

void FakeInstallation::restart(bool install_failed) {
  std::lock_guard lock(mutex_);
  restarts_.push_back(install_failed);
}

void FakeInstallation::settle() {
  std::lock_guard lock(mutex_);
  ++settled_;
}

}  // namespace quorvel::platform::fake

/*
 * Answers the system calls of the code under test from plain public fields and logs the two kinds
 * of call that the tests look at. A test sets the fields, runs a command, then reads copies of the
 * logs. Calls outside that scope fail with a fixed text, report nothing present or name a fixed
 * folder, so the real machine is not touched. The mutex covers the two logs but not the public
 * fields, which have to be set before another thread uses the object.
 */
#pragma once
// A System test double for the about commands: records the URLs handed to the browser,
// and its own-executable path, trust verdict and browser failure can be set per test.

#include <mutex>
#include <string>
#include <vector>

#include "platform/api/system.h"

namespace quorvel::about::testing {

class RecordingSystem : public platform::System {
 public:
  // Settable behaviour.
  Result<std::filesystem::path> executable = std::filesystem::path("/opt/quorvel/quorvel.exe");
  // Returned for whatever path is asked about, so a test that cares about the path must look at
  // verified() as well.
  platform::SignatureCheck verdict;
  std::string open_failure;  // non-empty: open_url fails with this text

  std::vector<std::string> opened() {
    std::lock_guard lock(mutex_);
    return opened_;
  }
  std::vector<std::filesystem::path> verified() {
    std::lock_guard lock(mutex_);
    return verified_;
  }

  std::optional<std::string> env(const std::string&) override { return std::nullopt; }
  std::filesystem::path temp_folder() override { return "/tmp"; }
  std::filesystem::path settings_base_folder() override { return "/tmp"; }
  std::filesystem::path vault_base_folder() override { return "/tmp"; }
  Result<std::filesystem::path> program_executable() override { return executable; }
  std::optional<std::string> read_file(const std::filesystem::path&) override { return std::nullopt; }
  // The Result is a success holding an empty optional, so a caller sees no content rather than a
  // read error.
  Result<std::optional<std::string>> read_own_file(const std::filesystem::path&) override {
    return std::optional<std::string>();
  }
  Status atomic_replace(const std::filesystem::path&, std::string_view) override {
    return fail("not in this test");
  }
  Status move_aside(const std::filesystem::path&, const std::filesystem::path&) override {
    return fail("not in this test");
  }
  Status delete_file(const std::filesystem::path&) override { return fail("not in this test"); }
  Result<std::string> vault_protect(std::string_view, std::string_view) override {
    return fail("not in this test");
  }
  std::optional<std::string> vault_unprotect(std::string_view, std::string_view) override {
    return std::nullopt;
  }
  platform::SignatureCheck verify_signature(const std::filesystem::path& file) override {
    std::lock_guard lock(mutex_);
    verified_.push_back(file);
    return verdict;
  }
  Status autostart_enable() override { return fail("not in this test"); }
  Status autostart_disable() override { return fail("not in this test"); }
  Result<bool> autostart_is_enabled() override { return false; }
  Status register_url_scheme(std::string_view) override { return fail("not in this test"); }
  // The URL is logged before the failure is decided, so opened() also holds the ones whose opening
  // failed.
  Status open_url(const std::string& url) override {
    std::lock_guard lock(mutex_);
    opened_.push_back(url);
    if (!open_failure.empty()) return fail(open_failure);
    return Status::success();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> opened_;
  std::vector<std::filesystem::path> verified_;
};

}  // namespace quorvel::about::testing

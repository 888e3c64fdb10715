/*
 * Serves system facilities from three sources: values staged in memory, the real environment and
 * the host's file system. The setters store staged values under a mutex and the System methods
 * read them back under the same mutex, so staging and use may happen on different threads. File
 * and vault work is passed to host_files with the mutex released. Staged errors are checked before
 * an operation changes its state, so a failed call leaves the start-up flag as it was.
 */
#include "platform/fake/fake_system.h"

#include <cstdlib>
#include <system_error>

#include "platform/fake/host_files.h"

namespace quorvel::platform::fake {
namespace {

// The error_code overload keeps a missing temporary folder from throwing; /tmp is used instead.
// This just forms the path and does not create the folder.
std::filesystem::path default_temp_folder() {
  std::error_code error;
  auto folder = std::filesystem::temp_directory_path(error);
  return (error ? std::filesystem::path("/tmp") : folder) / "quorvel-fake";
}

}  // namespace

FakeSystem::FakeSystem(std::filesystem::path temp_folder)
    : temp_folder_(temp_folder.empty() ? default_temp_folder() : std::move(temp_folder)) {}

void FakeSystem::set_env(const std::string& name, std::optional<std::string> value) {
  std::lock_guard lock(mutex_);
  // A nullopt is stored as an entry of its own, which env tells apart from a name that has no
  // entry. A name set here therefore does not go back to the real environment.
  env_overrides_[name] = std::move(value);
}

void FakeSystem::set_program_executable(std::filesystem::path path) {
  std::lock_guard lock(mutex_);
  program_executable_ = std::move(path);
}

void FakeSystem::set_user_identity(std::string identity) {
  std::lock_guard lock(mutex_);
  user_identity_ = std::move(identity);
}

// Sets the flag directly, so it works even while an enable or disable error is staged.
void FakeSystem::set_autostart_enabled(bool enabled) {
  std::lock_guard lock(mutex_);
  autostart_ = enabled;
}

void FakeSystem::fail_autostart_enable(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  enable_error_ = std::move(error);
}

void FakeSystem::fail_autostart_disable(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  disable_error_ = std::move(error);
}

// Affects just autostart_is_enabled; autostart_registered still reports the flag, so a test can
// see the state behind a failing query.
void FakeSystem::fail_autostart_query(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  query_error_ = std::move(error);
}

void FakeSystem::fail_open_url(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  open_url_error_ = std::move(error);
}

void FakeSystem::set_signature(SignatureCheck check) {
  std::lock_guard lock(mutex_);
  signature_ = std::move(check);
}

std::vector<std::string> FakeSystem::opened_urls() const {
  std::lock_guard lock(mutex_);
  return opened_urls_;
}

bool FakeSystem::autostart_registered() const {
  std::lock_guard lock(mutex_);
  return autostart_;
}

// There are three outcomes: an override with a value returns it, an override of nullopt hides the
// variable even if the process has it, and no override falls through to the real environment.
std::optional<std::string> FakeSystem::env(const std::string& name) {
  {
    std::lock_guard lock(mutex_);
    if (auto found = env_overrides_.find(name); found != env_overrides_.end()) return found->second;
  }
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  // Copied into a string because the pointer from getenv may become invalid when the environment
  // changes.
  return std::string(value);
}

std::filesystem::path FakeSystem::temp_folder() {
  std::lock_guard lock(mutex_);
  return temp_folder_;
}

// An empty value counts as unset. With APPDATA overridden to "" or hidden, the settings folder
// becomes the temporary folder, while the vault folder still follows LOCALAPPDATA. Both env and
// temp_folder lock the mutex themselves, so this must be called without it.
std::filesystem::path FakeSystem::base_folder(const std::string& variable) {
  auto value = env(variable);
  if (value && !value->empty()) return *value;
  return temp_folder();
}

std::filesystem::path FakeSystem::settings_base_folder() { return base_folder("APPDATA"); }

std::filesystem::path FakeSystem::vault_base_folder() { return base_folder("LOCALAPPDATA"); }

// A staged path wins; otherwise the host is asked for the path of the running executable, and that
// lookup may fail.
Result<std::filesystem::path> FakeSystem::program_executable() {
  {
    std::lock_guard lock(mutex_);
    if (program_executable_) return *program_executable_;
  }
  return host_files::own_executable();
}

std::optional<std::string> FakeSystem::read_file(const std::filesystem::path& path) {
  auto read = host_files::read_whole_file(path);
  // The reason for a failure is dropped here, so callers cannot tell why a file could not be read.
  // read_own_file passes its Result on whole.
  if (!read) return std::nullopt;
  return std::move(read.value());
}

Result<std::optional<std::string>> FakeSystem::read_own_file(const std::filesystem::path& path) {
  return host_files::read_own_file(path);
}

Status FakeSystem::atomic_replace(const std::filesystem::path& path, std::string_view bytes) {
  return host_files::atomic_replace(path, bytes);
}

Status FakeSystem::move_aside(const std::filesystem::path& path, const std::filesystem::path& copy) {
  return host_files::move_aside(path, copy);
}

Status FakeSystem::delete_file(const std::filesystem::path& path) {
  return host_files::delete_file(path);
}

// The identity is copied under the lock so that sealing runs without it and a concurrent
// set_user_identity cannot change the string midway. vault_unprotect does the same.
Result<std::string> FakeSystem::vault_protect(std::string_view plaintext,
                                              std::string_view entropy) {
  std::string identity;
  {
    std::lock_guard lock(mutex_);
    identity = user_identity_;
  }
  return host_files::seal(identity, plaintext, entropy);
}

std::optional<std::string> FakeSystem::vault_unprotect(std::string_view blob,
                                                       std::string_view entropy) {
  std::string identity;
  {
    std::lock_guard lock(mutex_);
    identity = user_identity_;
  }
  return host_files::open(identity, blob, entropy);
}

// The path is ignored: whichever file is asked about gets the staged verdict, which is Unsigned
// until set_signature changes it.
SignatureCheck FakeSystem::verify_signature(const std::filesystem::path& file) {
  std::lock_guard lock(mutex_);
  return signature_;
}

Status FakeSystem::autostart_enable() {
  std::lock_guard lock(mutex_);
  // Checked before the flag changes, so a failed enable leaves the registration as it was.
  // autostart_disable follows the same order.
  if (enable_error_) return fail(*enable_error_);
  autostart_ = true;
  return Status::success();
}

Status FakeSystem::autostart_disable() {
  std::lock_guard lock(mutex_);
  if (disable_error_) return fail(*disable_error_);
  autostart_ = false;
  return Status::success();
}

Result<bool> FakeSystem::autostart_is_enabled() {
  std::lock_guard lock(mutex_);
  if (query_error_) return fail(*query_error_);
  return autostart_;
}

void FakeSystem::fail_register_url_scheme(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  url_scheme_error_ = std::move(error);
}

std::vector<std::string> FakeSystem::url_scheme_requests() const {
  std::lock_guard lock(mutex_);
  return url_scheme_requests_;
}

Status FakeSystem::register_url_scheme(std::string_view scheme) {
  std::lock_guard lock(mutex_);
  // Recorded before the error check, so a refused request still shows up in url_scheme_requests.
  // open_url does the opposite and leaves failed URLs out of its list.
  url_scheme_requests_.emplace_back(scheme);
  if (url_scheme_error_) return fail(*url_scheme_error_);
  return Status::success();
}

// No browser is started; the URL is just added to the list that opened_urls returns, in call order
// and with repeats kept.
Status FakeSystem::open_url(const std::string& url) {
  std::lock_guard lock(mutex_);
  if (open_url_error_) return fail(*open_url_error_);
  opened_urls_.push_back(url);
  return Status::success();
}

}  // namespace quorvel::platform::fake

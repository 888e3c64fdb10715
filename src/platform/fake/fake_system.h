#pragma once
// The fake desktop's system facilities. Files are the real file system (settings.json and
// session.bin really land on disk); everything else lives in memory and can be set up by
// tests: environment overrides, the start-up registration and its failures, the vault's
// user identity, the URLs "opened" and the code-signing verdict.

#include <map>
#include <mutex>
#include <vector>

#include "platform/api/system.h"

namespace quorvel::platform::fake {

class FakeSystem final : public System {
 public:
  // `temp_folder` stands in for the system's temporary folder (the base folders fall back
  // to it); empty means a "quorvel-fake" folder in the real one.
  explicit FakeSystem(std::filesystem::path temp_folder = {});

  // --- set-up -------------------------------------------------------------------------
  // A value for the variable, or nullopt to hide it; variables not set here come from the
  // real environment (so APPDATA given to a fake-desktop process is honoured).
  void set_env(const std::string& name, std::optional<std::string> value);
  void set_program_executable(std::filesystem::path path);
  // The vault seals for this user; another identity cannot open the blobs.
  void set_user_identity(std::string identity);
  void set_autostart_enabled(bool enabled);
  // Each operation fails with the given text while it is set; nullopt makes it work again.
  void fail_autostart_enable(std::optional<std::string> error);
  void fail_autostart_disable(std::optional<std::string> error);
  void fail_autostart_query(std::optional<std::string> error);
  void fail_open_url(std::optional<std::string> error);
  void fail_register_url_scheme(std::optional<std::string> error);
  void set_signature(SignatureCheck check);

  // --- observation --------------------------------------------------------------------
  std::vector<std::string> opened_urls() const;
  bool autostart_registered() const;
  // Every scheme register_url_scheme was asked for, failed ones included.
  std::vector<std::string> url_scheme_requests() const;

  // --- System -------------------------------------------------------------------------
  std::optional<std::string> env(const std::string& name) override;
  std::filesystem::path temp_folder() override;
  std::filesystem::path settings_base_folder() override;
  std::filesystem::path vault_base_folder() override;
  Result<std::filesystem::path> program_executable() override;
  std::optional<std::string> read_file(const std::filesystem::path& path) override;
  Result<std::optional<std::string>> read_own_file(const std::filesystem::path& path) override;
  Status atomic_replace(const std::filesystem::path& path, std::string_view bytes) override;
  Status move_aside(const std::filesystem::path& path, const std::filesystem::path& copy) override;
  Status delete_file(const std::filesystem::path& path) override;
  Result<std::string> vault_protect(std::string_view plaintext, std::string_view entropy) override;
  std::optional<std::string> vault_unprotect(std::string_view blob, std::string_view entropy) override;
  SignatureCheck verify_signature(const std::filesystem::path& file) override;
  Status autostart_enable() override;
  Status autostart_disable() override;
  Result<bool> autostart_is_enabled() override;
  Status register_url_scheme(std::string_view scheme) override;
  Status open_url(const std::string& url) override;

 private:
  std::filesystem::path base_folder(const std::string& variable);

  mutable std::mutex mutex_;
  std::filesystem::path temp_folder_;
  std::map<std::string, std::optional<std::string>> env_overrides_;
  std::optional<std::filesystem::path> program_executable_;
  std::string user_identity_ = "fake-user";
  bool autostart_ = false;
  std::optional<std::string> enable_error_;
  std::optional<std::string> disable_error_;
  std::optional<std::string> query_error_;
  std::optional<std::string> open_url_error_;
  std::optional<std::string> url_scheme_error_;
  std::vector<std::string> url_scheme_requests_;
  std::vector<std::string> opened_urls_;
  SignatureCheck signature_{TrustVerdict::Unsigned, {}, {}};
};

}  // namespace quorvel::platform::fake

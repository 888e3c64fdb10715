#pragma once
// Process-wide facilities: environment, files, the per-user vault, code-signing trust,
// start-up registration and the user's browser.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quorvel::platform {

// The largest file the program reads; larger ones count as unreadable, so a huge or
// endless file (a device, a FIFO) can neither exhaust the memory nor stall start-up.
inline constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;

enum class TrustVerdict { Signed, Unsigned, Invalid };

struct SignatureCheck {
  TrustVerdict verdict = TrustVerdict::Unsigned;
  std::string publisher;   // only when Signed
  std::string thumbprint;  // 40 upper-case hex digits, only when Signed
};

class System {
 public:
  virtual ~System() = default;

  virtual std::optional<std::string> env(const std::string& name) = 0;
  virtual std::filesystem::path temp_folder() = 0;
  // Base folder of settings.json: APPDATA when set, else the desktop's own choice.
  virtual std::filesystem::path settings_base_folder() = 0;
  // Base folder of session.bin: LOCALAPPDATA when set, else the desktop's own choice.
  virtual std::filesystem::path vault_base_folder() = 0;
  // The quorvel program's file (platform/api/program_file.h): what the start-up entry, the
  // link handler and the signature and managed-installation checks name.
  virtual Result<std::filesystem::path> program_executable() = 0;

  // Nullopt when the file is missing or cannot be read, is not a regular file or is larger
  // than kMaxFileBytes.
  virtual std::optional<std::string> read_file(const std::filesystem::path& path) = 0;
  // A file of the program's own (settings.json, session.bin): nullopt when it is missing;
  // a failure saying why when it cannot be read as above, or is not the user's alone: the
  // file or its folder belongs to another user or others can write it (judged on what was
  // opened, not by name).
  virtual Result<std::optional<std::string>> read_own_file(const std::filesystem::path& path) = 0;
  // Creates missing folders (private to the user), refuses a folder that another user owns
  // or others can write, writes a fresh temporary file beside the target, then moves it over the target, so the target is either untouched or
  // replaced whole; concurrent writers take turns. Failures carry the system's text.
  virtual Status atomic_replace(const std::filesystem::path& path, std::string_view bytes) = 0;
  // Moves the file to `copy` whole (a rename), taking its turn with the file's writers;
  // never replaces anything already at `copy`.
  virtual Status move_aside(const std::filesystem::path& path, const std::filesystem::path& copy) = 0;
  // Succeeds when the file is gone afterwards, including when it never existed.
  virtual Status delete_file(const std::filesystem::path& path) = 0;

  // Encrypts for the current user; `entropy` must be given again to decrypt.
  virtual Result<std::string> vault_protect(std::string_view plaintext, std::string_view entropy) = 0;
  // Nullopt for anything that does not decrypt: another user's blob, damage, other entropy.
  virtual std::optional<std::string> vault_unprotect(std::string_view blob, std::string_view entropy) = 0;

  // Code-signing trust of a file; never fails, problems become Unsigned or Invalid.
  virtual SignatureCheck verify_signature(const std::filesystem::path& file) = 0;

  virtual Status autostart_enable() = 0;
  virtual Status autostart_disable() = 0;
  virtual Result<bool> autostart_is_enabled() = 0;

  // Makes this program the current user's handler of links with the scheme (`quorvel:`
  // sign-in links), so the browser hands them to it. Start-up ignores a failure.
  virtual Status register_url_scheme(std::string_view scheme) = 0;

  // Opens an already validated https URL in the user's browser.
  virtual Status open_url(const std::string& url) = 0;
};

}  // namespace quorvel::platform

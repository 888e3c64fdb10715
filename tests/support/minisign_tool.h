#pragma once
// Key pairs and signatures made by the minisign program, an implementation independent of
// ours, for tests. Keys are made at test time without a password and never kept.

#include <sodium.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace quorvel::testing {

#ifdef _WIN32
// Under Wine the Linux minisign program runs in the test server helper
// (support/windows/remote_https_test_server.cpp) and sees the files by their Unix paths.
int run_minisign(const std::vector<std::string>& args);
std::string minisign_path(const std::filesystem::path& path);
#else
inline int run_minisign(const std::vector<std::string>& args) {
  std::string command = "minisign";
  for (const std::string& arg : args) {
    command += " '";
    for (char c : arg) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += "'";
  }
  return std::system((command + " >/dev/null 2>&1").c_str());
}
inline std::string minisign_path(const std::filesystem::path& path) { return path.string(); }
#endif

inline std::string base64(std::string_view bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminator
  return out;
}

class MinisignKeys {
 public:
  // A new key pair in `folder` named `name`.pub / `name`.key.
  MinisignKeys(const std::filesystem::path& folder, const std::string& name)
      : public_file_(folder / (name + ".pub")), secret_file_(folder / (name + ".key")) {
    run({"-G", "-W", "-p", minisign_path(public_file_), "-s", minisign_path(secret_file_)});
  }

  const std::filesystem::path& public_file() const { return public_file_; }
  const std::filesystem::path& secret_file() const { return secret_file_; }
  std::string public_text() const { return read_file(public_file_).value_or(""); }

  // The key id as our 16-digit thumbprint, from the public key's comment, where the minisign
  // program writes it without leading zeros.
  std::string shown_key_id() const {
    const std::string text = public_text();
    const auto start = text.find("public key ") + 11;
    std::string id = text.substr(start, text.find('\n', start) - start);
    id.insert(0, 16 - std::min<std::size_t>(id.size(), 16), '0');
    return id;
  }

  // Signs `file` into `file`.minisig (or `signature_file`); legacy signs the bytes
  // themselves, otherwise their hash.
  std::string sign(const std::filesystem::path& file, const std::string& trusted_comment, bool legacy = false,
                   std::filesystem::path signature_file = {}) const {
    if (signature_file.empty()) signature_file = file.string() + ".minisig";
    std::vector<std::string> args = {"-S", "-s", minisign_path(secret_file_), "-m", minisign_path(file),
                                     "-x", minisign_path(signature_file), "-t", trusted_comment};
    if (legacy) args.insert(args.begin() + 1, "-l");
    run(args);
    return read_file(signature_file).value_or("");
  }

  // Asks the minisign program whether the signature holds.
  bool program_verifies(const std::filesystem::path& file, const std::filesystem::path& signature_file) const {
    return run_minisign({"-V", "-q", "-p", minisign_path(public_file_), "-m", minisign_path(file), "-x",
                         minisign_path(signature_file)}) == 0;
  }

 private:
  static void run(const std::vector<std::string>& args) {
    if (run_minisign(args) != 0) throw std::runtime_error("minisign failed: " + args.front());
  }

  std::filesystem::path public_file_;
  std::filesystem::path secret_file_;
};

}  // namespace quorvel::testing

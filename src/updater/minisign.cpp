/*
 * Parses minisign keys and signatures and checks messages or files against them with libsodium.
 * The parse_encoded_ functions strip an outer base64 layer and pass the text inside to the plain
 * parsers, which split it into lines and cut the decoded bytes at fixed offsets. verify and
 * verify_file then prepare what was signed, either the bytes themselves or their hash, and both
 * end in verify_hashed, which makes the two signature checks. The trusted comment is handed out
 * only in the Verified result, after both have passed.
 */
#include "updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace quorvel::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kHashBytes = 64;  // BLAKE2b-512
// "Ed" signatures need the whole file in memory; nothing we sign comes near this.
constexpr std::uintmax_t kMaxUnhashedFileBytes = 512ull * 1024 * 1024;

bool sodium_ready() {
  // sodium_init returns 0 the first time, 1 when already initialised and -1 on failure. The static
  // runs it once, even with several threads calling, and keeps a failure for good.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text, const char* ignore = nullptr) {
  // Base64 yields three bytes for four characters, so this is always large enough: a 56-character
  // key line gets 45 bytes of room for its 42, and resize cuts the rest.
  std::vector<std::uint8_t> out(text.size() * 3 / 4 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium reports where it stopped instead of failing on trailing
  // characters, so the comparison with the end of the text is what rejects them.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), ignore, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// Splits at '\n' and drops one '\r' before it. Blank lines at the end are removed, so a signature
// file still counts four lines with a final newline; blank lines in the middle stay. The views
// point into text, which must outlive them.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The message is whatever the main signature covers: the 64-byte hash for "ED", but the raw bytes
// for "Ed", despite the name.
Result<Verified> verify_hashed(const PublicKey& key, const Signature& signature, const std::uint8_t* message,
                               std::size_t size) {
  if (!sodium_ready()) return fail("The signature library could not start");
  // Compared first so that a signature from another key gets its own message rather than a plain
  // mismatch.
  if (signature.key_id != key.key_id) return fail(kKeyIdMismatchMessage);
  if (crypto_sign_verify_detached(signature.signature.data(), message, size, key.key.data()) != 0) {
    return fail(kBadSignatureMessage);
  }
  // The global signature covers the 64 signature bytes followed by the trusted comment without its
  // "trusted comment: " prefix; any other order or content would not verify.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                  key.key.data()) != 0) {
    return fail(kBadTrustedCommentMessage);
  }
  return Verified{signature.trusted_comment, key_id_text(key.key_id)};
}

}  // namespace

// Walks the bytes from last to first, high half before low: 01 02 03 04 05 06 07 08 becomes
// "0807060504030201".
std::string key_id_text(const KeyId& id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  // minisign shows the id as a little-endian 64-bit number.
  for (auto byte = id.rbegin(); byte != id.rend(); ++byte) {
    text += kHex[*byte >> 4];
    text += kHex[*byte & 0xF];
  }
  return text;
}

std::optional<std::string> trusted_comment_field(std::string_view trusted_comment, std::string_view name) {
  while (!trusted_comment.empty()) {
    const auto end = trusted_comment.find('\t');
    const std::string_view field = trusted_comment.substr(0, end);
    // The size test keeps the index in range, and the colon demands the whole name: "version"
    // finds "version:1.2.0" but not "versions:2". The first match wins, and "version:" gives an
    // empty string, not nullopt.
    if (field.size() > name.size() && field.starts_with(name) && field[name.size()] == ':') {
      return std::string(field.substr(name.size() + 1));
    }
    if (end == std::string_view::npos) break;
    trusted_comment.remove_prefix(end + 1);
  }
  return std::nullopt;
}

Result<PublicKey> parse_public_key(std::string_view text) {
  const auto lines = lines_of(text);
  std::string_view key_line;
  for (const auto line : lines) {
    if (!line.empty() && !line.starts_with(kUntrustedPrefix)) {
      key_line = line;
      break;
    }
  }
  const auto bytes = decode_base64(key_line);
  // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the Ed25519 key, which gives the
  // copy offsets 2 and 10 below.
  if (key_line.empty() || !bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    return fail("The update public key is not a minisign public key");
  }
  PublicKey key;
  std::copy_n(bytes->begin() + 2, 8, key.key_id.begin());
  std::copy_n(bytes->begin() + 10, 32, key.key.begin());
  return key;
}

Result<PublicKey> parse_encoded_public_key(std::string_view base64_text) {
  const auto file = decode_base64(base64_text, " \t\r\n");
  if (!file) return fail("The update public key is not a minisign public key");
  return parse_public_key(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
}

Result<Signature> parse_signature(std::string_view text) {
  const auto lines = lines_of(text);
  const auto bad = [] { return fail("The signature is not a minisign signature"); };
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix)) {
    return bad();
  }
  const auto main = decode_base64(lines[1]);
  const auto global = decode_base64(lines[3]);
  // The main line holds 2 algorithm bytes, 8 of key id and 64 of signature, 74 in all; the global
  // line is a bare 64-byte signature.
  if (!main || main->size() != 74 || !global || global->size() != 64 || (*main)[0] != 'E') return bad();
  Signature signature;
  if ((*main)[1] == 'D') {
    signature.prehashed = true;
  } else if ((*main)[1] != 'd') {
    return bad();
  }
  std::copy_n(main->begin() + 2, 8, signature.key_id.begin());
  std::copy_n(main->begin() + 10, 64, signature.signature.begin());
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  std::copy_n(global->begin(), 64, signature.global_signature.begin());
  return signature;
}

Result<Signature> parse_encoded_signature(std::string_view base64_text) {
  const auto file = decode_base64(base64_text, " \t\r\n");
  if (!file) return fail("The signature is not a minisign signature");
  return parse_signature(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
}

Result<Verified> verify(const PublicKey& key, const Signature& signature, std::string_view message) {
  if (!sodium_ready()) return fail("The signature library could not start");
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(message.data());
  if (!signature.prehashed) return verify_hashed(key, signature, bytes, message.size());
  std::array<std::uint8_t, kHashBytes> hash{};
  crypto_generichash(hash.data(), hash.size(), bytes, message.size(), nullptr, 0);
  return verify_hashed(key, signature, hash.data(), hash.size());
}

Result<Verified> verify_file(const PublicKey& key, const Signature& signature, const std::filesystem::path& file) {
  if (!sodium_ready()) return fail("The signature library could not start");
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("Could not read " + file.string());
  if (!signature.prehashed) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error) return fail("Could not read " + file.string() + ": " + error.message());
    // Tested before the allocation below; a file of exactly 512 MiB still passes.
    if (size > kMaxUnhashedFileBytes) return fail("The file is too large for its signature's algorithm");
    std::string bytes(size, '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return fail("Could not read " + file.string());
    return verify(key, signature, bytes);
  }
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, kHashBytes);
  std::vector<char> chunk(1 << 16);
  // The last read usually comes up short and sets the fail bit, yet gcount still tells how many
  // bytes arrived. They must be hashed before the loop condition is tested again: a 70000-byte
  // file is hashed as 65536 and then 4464.
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto got = in.gcount();
    if (got > 0) crypto_generichash_update(&state, reinterpret_cast<const std::uint8_t*>(chunk.data()), got);
  }
  // Reaching the end also leaves the stream failed, so only bad() tells a real read error from a
  // normal finish.
  if (in.bad()) return fail("Could not read " + file.string());
  std::array<std::uint8_t, kHashBytes> hash{};
  crypto_generichash_final(&state, hash.data(), hash.size());
  return verify_hashed(key, signature, hash.data(), hash.size());
}

}  // namespace quorvel::updater

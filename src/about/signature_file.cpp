/*
 * Judges an executable by the signature file beside it. Reading, key parsing, signature parsing
 * and verification run in that order, and the first failure settles the verdict.
 */
#include "about/signature_file.h"

#include "updater/minisign.h"

namespace quorvel::about {
namespace {

platform::SignatureCheck invalid() { return {platform::TrustVerdict::Invalid, {}, {}}; }

}  // namespace

std::string signer_of(std::string_view trusted_comment) {
  return updater::trusted_comment_field(trusted_comment, "signer").value_or("");
}

platform::SignatureCheck check_signature_file(platform::System& system, const std::filesystem::path& executable,
                                              std::string_view encoded_public_key) {
  const auto text = system.read_file(executable.string() + std::string(kSignatureFileSuffix));
  // Whatever keeps the file from being read ends as Unsigned; from here on a failure means
  // Invalid.
  if (!text) return {platform::TrustVerdict::Unsigned, {}, {}};
  const auto key = updater::parse_encoded_public_key(encoded_public_key);
  if (!key) return invalid();
  const auto signature = updater::parse_signature(*text);
  if (!signature) return invalid();
  const auto verified = updater::verify_file(*key, *signature, executable);
  if (!verified) return invalid();
  // The signer comes from the verification result, not from the parsed file, so a publisher is
  // reported only after verification succeeded.
  std::string publisher = signer_of(verified->trusted_comment);
  if (publisher.empty()) return invalid();
  return {platform::TrustVerdict::Signed, std::move(publisher), verified->key_id};
}

}  // namespace quorvel::about

#pragma once
// The integrity status where the system has no code signing of its own (Linux): the
// release ships a minisign signature beside the executable (<executable>.minisig), made
// with the update key, whose trusted comment names the signer ("signer:<name>", fields
// separated by tabs).

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/api/system.h"

namespace quorvel::about {

inline constexpr std::string_view kSignatureFileSuffix = ".minisig";

// Unsigned without a signature file; Signed with the signer as publisher and the key id as
// thumbprint when it verifies with `encoded_public_key` (the build's update key); Invalid
// for everything else (a mismatch, tampering, no key to check with, no signer named).
platform::SignatureCheck check_signature_file(platform::System& system, const std::filesystem::path& executable,
                                              std::string_view encoded_public_key);

// The value of the "signer:" field of a trusted comment; empty when there is none.
std::string signer_of(std::string_view trusted_comment);

}  // namespace quorvel::about

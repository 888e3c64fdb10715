#pragma once
// Code-signing trust of a file through WinVerifyTrust (Authenticode), without prompts,
// revocation checks or network retrieval.

#include <filesystem>

#include "platform/api/system.h"

namespace quorvel::platform::windows {

SignatureCheck verify_code_signature(const std::filesystem::path& file);

}  // namespace quorvel::platform::windows

#pragma once
// The session vault on Windows: DPAPI in the current user's scope. The blob is exactly what
// CryptProtectData gives, nothing before or after it.

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quorvel::platform::windows {

// CryptProtectData with a null description, `entropy` as the optional entropy and
// CRYPTPROTECT_UI_FORBIDDEN. Failures carry the system's text.
Result<std::string> dpapi_protect(std::string_view plaintext, std::string_view entropy);

// CryptUnprotectData with the same entropy and flag; nullopt for anything that does not open.
std::optional<std::string> dpapi_unprotect(std::string_view blob, std::string_view entropy);

}  // namespace quorvel::platform::windows

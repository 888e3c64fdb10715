#pragma once
// The integrity status of the program's own executable, as the Settings screen shows it.

#include <string_view>

#include "bridge/json.h"
#include "platform/api/system.h"

namespace quorvel::about {

// {"state":"signed","publisher":…,"thumbprint":…}, {"state":"unsigned"} or {"state":"invalid"}.
Json signature_status_json(const platform::SignatureCheck& check);

// Checks the running executable. Blocks on certificate checks, so run it off the UI thread.
// Never fails: an executable whose path cannot be found counts as "invalid". Where the
// system finds no code signature (always on Linux), the release's signature file beside
// the executable is checked with `update_public_key` (the build's update key).
Json own_signature_status(platform::System& system, std::string_view update_public_key);

}  // namespace quorvel::about

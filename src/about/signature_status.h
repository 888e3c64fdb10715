#pragma once
// The integrity status of the program's own executable, as the Settings screen shows it.

#include "bridge/json.h"
#include "platform/api/system.h"

namespace quorvel::about {

// {"state":"signed","publisher":…,"thumbprint":…}, {"state":"unsigned"} or {"state":"invalid"}.
Json signature_status_json(const platform::SignatureCheck& check);

// Checks the running executable. Blocks on certificate checks, so run it off the UI thread.
// Never fails: an executable whose path cannot be found counts as "invalid".
Json own_signature_status(platform::System& system);

}  // namespace quorvel::about

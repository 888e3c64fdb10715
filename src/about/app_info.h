#pragma once
// Which build the page runs in: version, build flavour and URL scheme.

#include "bridge/json.h"

namespace quorvel::about {

// {"version": …, "buildEnv": …, "scheme": …}, members in this order.
Json app_info();

}  // namespace quorvel::about

#pragma once
// quorvel as a person runs it: the program's core inside a desktop's host, with the page
// channel, the lifecycle (tray, closing, second launches, quitting, updates) and, in test
// and dev builds, the test seam. The same for every host; main.cpp opens the host.

#include "common/result.h"
#include "platform/api/host.h"

namespace quorvel::app {

// Runs the program inside `host` until it quits: the exit code, or the reason it could not
// start (or, told by the host, could not go on). Either way nothing of the program runs any
// more when it returns.
Result<int> run_in_host(platform::Host& host);

}  // namespace quorvel::app

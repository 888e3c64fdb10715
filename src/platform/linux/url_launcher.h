#pragma once

#include <string>
#include <vector>

#include "common/result.h"

namespace quorvel::platform::linux_desktop {

// Starts the desktop's default handler (xdg-open) for the URL: no shell, the URL one
// argument, standard input and output on /dev/null (ours may carry the bridge's protocol).
// The child is reaped in the background; a handler that cannot start is a failure.
Status launch_url_handler(const std::string& url);

// Starts a desktop helper the same way (found on PATH, no shell, each argument one word,
// standard input and output on /dev/null) without waiting for it.
Status launch_detached(std::vector<std::string> command);

}  // namespace quorvel::platform::linux_desktop

#pragma once

#include <string>

#include "common/result.h"

namespace quorvel::platform::linux_desktop {

// Starts the desktop's default handler (xdg-open) for the URL: no shell, the URL one
// argument, standard input and output on /dev/null (ours may carry the bridge's protocol).
// The child is reaped in the background; a handler that cannot start is a failure.
Status launch_url_handler(const std::string& url);

}  // namespace quorvel::platform::linux_desktop

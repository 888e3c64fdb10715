#pragma once
// quorvel-bridge's command line and the desktop it runs on.

#include <memory>
#include <string>

#include "common/result.h"
#include "platform/api/platform.h"

namespace quorvel::tools {

// The usage text, naming the desktops this build offers.
std::string bridge_usage();

struct BridgeOptions {
  std::string desktop;
  std::string scene_file;
  bool show_help = false;
  // Print the names of the commands answered on the chosen desktop, one a line, and end.
  bool list_commands = false;
};

Result<BridgeOptions> parse_bridge_options(int argc, char** argv);

Result<std::unique_ptr<platform::Platform>> make_platform(const BridgeOptions& options);

}  // namespace quorvel::tools

#pragma once
// quorvel-bridge's command line and the desktop it runs on.

#include <memory>
#include <string>

#include "common/result.h"
#include "platform/api/platform.h"

namespace quorvel::tools {

inline constexpr const char* kBridgeUsage =
    "usage: quorvel-bridge [--desktop fake|linux] [--scene FILE]\n"
    "Reads one JSON request a line from standard input, for example\n"
    "  {\"id\":1,\"cmd\":\"get_settings\",\"args\":{}}\n"
    "and writes one answer ({\"id\":1,\"ok\":...} or {\"id\":1,\"err\":\"...\"}) or event\n"
    "({\"event\":\"...\",\"payload\":...}) a line to standard output.\n";

struct BridgeOptions {
  std::string desktop;
  std::string scene_file;
  bool show_help = false;
};

Result<BridgeOptions> parse_bridge_options(int argc, char** argv);

Result<std::unique_ptr<platform::Platform>> make_platform(const BridgeOptions& options);

}  // namespace quorvel::tools

#include "tools/quorvel_bridge/desktop_choice.h"

#include <string_view>

#include "platform/fake/fake_platform.h"
#ifdef QUORVEL_HAS_LINUX_DESKTOP
#include "platform/linux/linux_platform.h"
#endif

namespace quorvel::tools {

Result<BridgeOptions> parse_bridge_options(int argc, char** argv) {
  BridgeOptions options;
#ifdef QUORVEL_HAS_LINUX_DESKTOP
  options.desktop = "linux";
#else
  options.desktop = "fake";
#endif
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.show_help = true;
    } else if (arg == "--desktop" || arg == "--scene") {
      if (i + 1 >= argc) return fail(std::string(arg) + " needs a value");
      (arg == "--desktop" ? options.desktop : options.scene_file) = argv[++i];
    } else {
      return fail("unknown argument " + std::string(arg));
    }
  }
  if (options.desktop != "fake" && options.desktop != "linux") {
    return fail("--desktop must be fake or linux");
  }
  if (!options.scene_file.empty() && options.desktop != "fake") {
    return fail("--scene needs --desktop fake");
  }
  return options;
}

Result<std::unique_ptr<platform::Platform>> make_platform(const BridgeOptions& options) {
  if (options.desktop == "fake") return platform::fake::make_fake_platform(options.scene_file);
#ifdef QUORVEL_HAS_LINUX_DESKTOP
  return platform::linux_desktop::make_linux_platform();
#else
  return fail("the linux desktop is not part of this build");
#endif
}

}  // namespace quorvel::tools

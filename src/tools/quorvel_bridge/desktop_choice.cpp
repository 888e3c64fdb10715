/*
 * Turns the command line into a BridgeOptions, and that into a platform object, with the real
 * desktop fixed at compile time by the same macros that pick the headers. kNativeDesktop carries
 * that choice into the usage text, the default and the validation, so the three agree.
 * parse_bridge_options has to run first, since make_platform takes any desktop name but "fake" for
 * the native one without checking it.
 */
#include "tools/quorvel_bridge/desktop_choice.h"

#include <string_view>

#include "platform/fake/fake_platform.h"
#if defined(QUORVEL_HAS_LINUX_DESKTOP)
#include "platform/linux/linux_platform.h"
#elif defined(QUORVEL_HAS_WINDOWS_DESKTOP)
#include "platform/windows/windows_platform.h"
#endif

namespace quorvel::tools {
namespace {

// The real desktop of this build, the default; a build without one offers only the fake.
#if defined(QUORVEL_HAS_LINUX_DESKTOP)
constexpr std::string_view kNativeDesktop = "linux";
#elif defined(QUORVEL_HAS_WINDOWS_DESKTOP)
constexpr std::string_view kNativeDesktop = "windows";
#else
constexpr std::string_view kNativeDesktop = "";
#endif

std::string desktop_names() {
  return kNativeDesktop.empty() ? std::string("fake") : "fake|" + std::string(kNativeDesktop);
}

}  // namespace

std::string bridge_usage() {
  return "usage: quorvel-bridge [--desktop " + desktop_names() +
         "] [--scene FILE] [--list-commands]\n"
         "Reads one JSON request a line from standard input, for example\n"
         "  {\"id\":1,\"cmd\":\"get_settings\",\"args\":{}}\n"
         "and writes one answer ({\"id\":1,\"ok\":...} or {\"id\":1,\"err\":\"...\"}) or event\n"
         "({\"event\":\"...\",\"payload\":...}) a line to standard output.\n"
         "--list-commands prints the names of the commands answered on that desktop instead.\n";
}

Result<BridgeOptions> parse_bridge_options(int argc, char** argv) {
  BridgeOptions options;
  options.desktop = kNativeDesktop.empty() ? "fake" : std::string(kNativeDesktop);
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Help does not end the parsing, so a bad argument after it still makes the whole call fail.
    if (arg == "--help" || arg == "-h") {
      options.show_help = true;
    } else if (arg == "--list-commands") {
      options.list_commands = true;
    } else if (arg == "--desktop" || arg == "--scene") {
      // The next argument is taken as the value whatever it looks like: "--scene --help" names a
      // scene file and shows no help.
      if (i + 1 >= argc) return fail(std::string(arg) + " needs a value");
      (arg == "--desktop" ? options.desktop : options.scene_file) = argv[++i];
    } else {
      return fail("unknown argument " + std::string(arg));
    }
  }
  // With no native name only "fake" may pass; testing for that first keeps an empty --desktop
  // value from matching the empty name.
  if (options.desktop != "fake" && (kNativeDesktop.empty() || options.desktop != kNativeDesktop)) {
    return fail(kNativeDesktop.empty() ? std::string("--desktop must be fake in this build")
                                       : "--desktop must be fake or " + std::string(kNativeDesktop));
  }
  // Checked after the loop, so the order of the two options does not matter. Where a native
  // desktop is the default, --scene alone fails too.
  if (!options.scene_file.empty() && options.desktop != "fake") {
    return fail("--scene needs --desktop fake");
  }
  return options;
}

Result<std::unique_ptr<platform::Platform>> make_platform(const BridgeOptions& options) {
  if (options.desktop == "fake") return platform::fake::make_fake_platform(options.scene_file);
  // On the real desktop the start-up entry and the link handler name the program beside
  // this tool, never the tool.
#if defined(QUORVEL_HAS_LINUX_DESKTOP)
  return platform::linux_desktop::make_linux_platform(platform::ProgramFile::BesideRunningExecutable);
#elif defined(QUORVEL_HAS_WINDOWS_DESKTOP)
  return platform::windows::make_windows_platform(platform::ProgramFile::BesideRunningExecutable);
#else
  return fail("this build has no desktop but the fake one");
#endif
}

}  // namespace quorvel::tools

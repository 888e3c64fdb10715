// quorvel-bridge: plays the panel page over standard input and output. One JSON request a
// line in ({"id":1,"cmd":"hotkey_status","args":{}}), one answer or event a line out.
// End of input waits for the calls in flight, runs the shutdown cleanup and exits 0.

#include <iostream>
#include <string>

#include "app/program.h"
#include "bridge/request_line.h"
#include "bridge/stdio_session.h"
#include "tools/quorvel_bridge/desktop_choice.h"
#ifdef QUORVEL_HAS_WINDOWS_DESKTOP
#include "platform/windows/standard_streams.h"
#endif

int main(int argc, char** argv) {
  using namespace quorvel;
#ifdef QUORVEL_HAS_WINDOWS_DESKTOP
  platform::windows::use_binary_standard_streams();
#endif
  auto options = tools::parse_bridge_options(argc, argv);
  if (!options) {
    std::cerr << "quorvel-bridge: " << options.error() << "\n" << tools::bridge_usage();
    return 2;
  }
  if (options->show_help) {
    std::cout << tools::bridge_usage();
    return 0;
  }
  auto platform = tools::make_platform(*options);
  if (!platform) {
    std::cerr << "quorvel-bridge: " << platform.error() << "\n";
    return 1;
  }

  std::ios::sync_with_stdio(false);
  // Reading a line must not flush std::cout behind the session's write lock: answers and
  // events are written from other threads, and a tied flush races them (lost or doubled lines).
  std::cin.tie(nullptr);
  // A listing is the names alone: the events the services push at start go nowhere.
  std::ostream nowhere(nullptr);
  bridge::StdioSession session(options->list_commands ? nowhere : std::cout);
  app::Program program(**platform, session);

  if (options->list_commands) {
    for (const auto& name : program.registry().names()) std::cout << name << "\n";
    std::cout.flush();
    program.finish();
    return 0;
  }

  std::string line;
  while (bridge::read_bounded_line(std::cin, line, bridge::kMaxRequestBytes)) {
    session.handle_line(line, program.registry());
  }

  program.finish();
  return 0;
}

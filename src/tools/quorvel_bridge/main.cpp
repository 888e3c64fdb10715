// quorvel-bridge: plays the panel page over standard input and output. One JSON request a
// line in ({"id":1,"cmd":"hotkey_status","args":{}}), one answer or event a line out.
// End of input waits for the calls in flight, runs the shutdown cleanup and exits 0.

#include <iostream>
#include <string>

#include "app/program.h"
#include "bridge/request_line.h"
#include "bridge/stdio_session.h"
#include "tools/quorvel_bridge/desktop_choice.h"

int main(int argc, char** argv) {
  using namespace quorvel;
  auto options = tools::parse_bridge_options(argc, argv);
  if (!options) {
    std::cerr << "quorvel-bridge: " << options.error() << "\n" << tools::kBridgeUsage;
    return 2;
  }
  if (options->show_help) {
    std::cout << tools::kBridgeUsage;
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
  bridge::StdioSession session(std::cout);
  app::Program program(**platform, session);

  std::string line;
  while (bridge::read_bounded_line(std::cin, line, bridge::kMaxRequestBytes)) {
    session.handle_line(line, program.registry());
  }

  program.finish();
  return 0;
}

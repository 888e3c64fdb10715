// quorvel: the panel, the tray icon and the insert shortcut, inside the host of the desktop
// it is built for. A launch that finds the program running hands its arguments over and
// ends; a start that fails prints "quorvel failed to start: <reason>" on standard error (and
// shows it where standard error reaches nobody) and exits 1 with no window left.
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "app/run_program.h"
#include "common/build_config.h"
#include "platform/api/host.h"

namespace {

int start_failure(const std::string& reason) {
  const std::string text = "quorvel failed to start: " + reason;
  std::cerr << text << std::endl;
  quorvel::platform::show_start_failure(text);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvel;
  platform::HostOptions options;
  options.developer_tools = std::string_view(build::kBuildEnv) == "dev";
  auto opened = platform::open_host(argc, argv, options);
  if (!opened) return start_failure(opened.error());
  if (const auto* handed_over = std::get_if<platform::HandedOver>(&*opened)) return handed_over->exit_code;
  auto host = std::move(std::get<std::unique_ptr<platform::Host>>(*opened));
  const Result<int> status = app::run_in_host(*host);
  // The host's window goes before the reason is told.
  host.reset();
  if (!status) return start_failure(status.error());
  return *status;
}

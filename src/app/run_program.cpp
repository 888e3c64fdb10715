#include "app/run_program.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/lifecycle.h"
#include "app/program.h"
#include "app/services.h"
#include "app/tray.h"
#include "bridge/page_channel.h"
#include "common/trace.h"
#ifdef QUORVEL_TEST_SEAM
#include "app/test_seam.h"
#endif

namespace quorvel::app {
namespace {

// However the quit goes (a cleanup or a teardown that waits on something that never
// answers), a request to end ends the program.
constexpr auto kQuitGrace = std::chrono::seconds(10);

void end_within_grace() {
  static std::once_flag armed;
  std::call_once(armed, [] {
    std::thread([] {
      std::this_thread::sleep_for(kQuitGrace);
      trace("quitting did not end the program within 10 s; ending it now");
      std::_Exit(1);
    }).detach();
  });
}

// Everything the running program owns, built in the order start-up needs it and torn down
// in reverse.
struct Running {
  explicit Running(platform::Host& host)
      : host(host),
        channel(
            [&host](std::function<void()> task) {
              if (Status posted = host.post_to_ui_thread(std::move(task)); !posted) {
                trace("a message for the page could not reach the UI thread: " + posted.error());
              }
            },
            [&host](const std::string& line) { host.deliver_to_page(line); }) {}

  platform::Host& host;
  bridge::PageChannel channel;
  std::unique_ptr<platform::Platform> platform;
  std::unique_ptr<Program> program;
  std::unique_ptr<Lifecycle> lifecycle;
#ifdef QUORVEL_TEST_SEAM
  std::unique_ptr<TestSeam> test_seam;
#endif
  // The page's messages that came before the command table was ready, in order.
  std::vector<std::string> early_page_messages;
  // Why the host ended the run, when it could not go on.
  std::optional<std::string> host_failure;
};

Status set_up(Running& running) {
  platform::Host& host = running.host;
  // The page loads first and while the program gets ready (its web engine starts in a
  // process of its own), so its start-up frame paints at once. The host hands its messages
  // over from the UI loop, which runs after this; should anything below turn the loop, they
  // wait here for the command table.
  platform::HostHandlers early;
  early.on_page_message = [&running](std::string_view text) { running.early_page_messages.emplace_back(text); };
  host.set_handlers(std::move(early));
  host.load_page();
  auto platform = host.make_platform();
  if (!platform) return fail(platform.error());
  running.platform = std::move(*platform);
  if (!running.platform->panel_window || !running.platform->panel_window->handle()) {
    return fail("the panel window is missing");
  }

  running.program = std::make_unique<Program>(*running.platform, running.channel);
  Services& services = running.program->services();
  running.lifecycle = std::make_unique<Lifecycle>(services, host);
  add_tray_commands(running.program->registry(), services.settings.get(), &host, running.lifecycle->tray_actions());
#ifdef QUORVEL_TEST_SEAM
  running.test_seam = std::make_unique<TestSeam>(running.channel, running.program->registry());
  if (Status opened = host.open_test_seam(running.test_seam->handlers()); !opened) return opened;
#endif
  if (Status ready = running.lifecycle->setup(running.program->runtime()); !ready) return ready;

  platform::HostHandlers handlers;
  handlers.on_page_message = [&running](std::string_view text) {
    running.channel.handle_request(text, running.program->registry());
  };
  handlers.on_second_launch = [&running](const std::vector<std::string>& arguments) {
    running.lifecycle->second_launch(arguments);
  };
  handlers.on_close_requested = [&running] { return running.lifecycle->close_requested(); };
  handlers.on_terminate = [&running] {
    end_within_grace();
    running.lifecycle->quit();
  };
  handlers.on_failure = [&running](const std::string& reason) {
    if (running.host_failure) return;
    running.host_failure = reason;
    running.host.quit(1);
  };
  host.set_handlers(std::move(handlers));
  for (const std::string& text : std::exchange(running.early_page_messages, {})) {
    running.channel.handle_request(text, running.program->registry());
  }
  return Status::success();
}

void tear_down(Running& running) {
  running.host.set_handlers({});
  if (running.lifecycle) running.lifecycle->shutdown_cleanup();
  running.channel.close();
#ifdef QUORVEL_TEST_SEAM
  running.host.close_test_seam();
  running.test_seam.reset();
#endif
  running.host.remove_tray();
  // Calls still in flight answer into the closed channel.
  if (running.program) running.program->finish_calls();
  running.lifecycle.reset();
  running.program.reset();
  // The panel window's placement goes before the host's window it follows.
  running.platform.reset();
}

}  // namespace

Result<int> run_in_host(platform::Host& host) {
  Running running(host);
  if (Status ready = set_up(running); !ready) {
    tear_down(running);
    return fail(ready.error());
  }
  const int status = host.run();
  tear_down(running);
  if (running.host_failure) return fail(*running.host_failure);
  return status;
}

}  // namespace quorvel::app

#include "platform/linux/url_launcher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "platform/posix/posix_files.h"

extern char** environ;

namespace quorvel::platform::linux_desktop {
namespace {

constexpr char kUrlHandler[] = "xdg-open";

// posix_spawn attribute and file-action objects, destroyed on every path out.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  SpawnSetup() { posix_spawn_file_actions_init(&actions); }
  ~SpawnSetup() { posix_spawn_file_actions_destroy(&actions); }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

Status launch_url_handler(const std::string& url) { return launch_detached({kUrlHandler, url}); }

Status launch_detached(std::vector<std::string> command) {
  if (command.empty()) return fail("no program to start");
  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);

  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int error = posix_spawnp(&child, argv[0], &setup.actions, nullptr, argv.data(), environ);
  if (error != 0) return fail(posix::error_text(error));

  // The handler may live as long as the browser it starts; wait for it off this thread.
  std::thread([child] {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return Status::success();
}

}  // namespace quorvel::platform::linux_desktop

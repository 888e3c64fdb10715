#pragma once
// Runs a built program as a child process for end-to-end tests: standard input from a
// text, standard output and error captured, a time-out that kills a hung child.

#include <spawn.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::testing {

struct ChildRun {
  int exit_code = -1;  // -1 when the child did not exit normally
  bool timed_out = false;
  std::string out;
  std::string err;
};

// `env` entries are added to (or replace those of) this process's environment.
ChildRun run_child(const std::string& program, const std::vector<std::string>& args,
                   std::string_view input, const std::map<std::string, std::string>& env = {},
                   std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Starts `program` with `args` and this process's environment plus `env`, standard
// streams as `actions` arranges them; the child's pid, or -1 when it could not start.
pid_t spawn_child(const std::string& program, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env, const posix_spawn_file_actions_t& actions);

}  // namespace quorvel::testing

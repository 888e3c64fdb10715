/*
 * Runs child programs for the tests on POSIX systems and collects their output. run_child keeps
 * the child's standard streams in files in a fresh temporary folder and reads them back once the
 * child has ended or been killed. With files instead of pipes, a child that prints a lot never
 * blocks waiting for a reader. spawn_child only starts the process, so whoever calls it directly
 * must also wait for it.
 */
#include "tools/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// POSIX leaves this declaration to the program.
extern char** environ;

namespace quorvel::testing {
namespace {

// A file that cannot be opened reads as an empty string.
std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

pid_t spawn_child(const std::string& program, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env, const posix_spawn_file_actions_t& actions) {
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers look into argv_text, which must not change again before the spawn.
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // Splits at the first equals sign, so "A=b=c" gives A the value "b=c".
    const auto eq = entry.find('=');
    if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // Applied last, so the caller's values replace inherited ones of the same name.
  for (const auto& [k, v] : env) merged[k] = v;
  std::vector<std::string> env_text;
  for (const auto& [k, v] : merged) env_text.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

ChildRun run_child(const std::string& program, const std::vector<std::string>& args,
                   std::string_view input, const std::map<std::string, std::string>& env,
                   std::chrono::milliseconds timeout) {
  ChildRun run;
  std::string folder_template = (std::filesystem::temp_directory_path() / "quorvel-child-XXXXXX").string();
  // mkdtemp writes the real name over the X's in place.
  if (!mkdtemp(folder_template.data())) {
    run.err = "mkdtemp failed";
    return run;
  }
  const std::filesystem::path folder = folder_template;
  const auto in_path = folder / "stdin", out_path = folder / "stdout", err_path = folder / "stderr";
  // The unnamed stream closes at the end of this statement, so the whole input is on disk before
  // the child opens it.
  std::ofstream(in_path, std::ios::binary) << input;


  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t pid = spawn_child(program, args, env, actions);
  posix_spawn_file_actions_destroy(&actions);
  if (pid < 0) {
    run.err = "posix_spawn failed for " + program;
    std::filesystem::remove_all(folder);
    return run;
  }

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Reaps the killed child, so no zombie stays and its output files are final before they are
      // read.
      waitpid(pid, &status, 0);
      run.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A child ended by a signal or the timeout leaves exit_code at its initial value.
  if (!run.timed_out && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  run.out = read_all(out_path);
  run.err = read_all(err_path);
  std::filesystem::remove_all(folder);
  return run;
}

}  // namespace quorvel::testing

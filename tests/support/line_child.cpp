/*
 * Starts a program with its standard input and output on two pipes and exchanges lines with it.
 * send writes a line, read_line collects output in `pending_` until a line is complete, and finish
 * closes the input and waits for the exit. A `pid_` above 0 means a child not yet reaped; finish
 * resets it, and the destructor kills and reaps what is left.
 */
#include "support/line_child.h"

#include "tools/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace quorvel::testing {

LineChild::LineChild(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env) {
  int in_pipe[2], out_pipe[2];
  // O_CLOEXEC keeps the child from inheriting our ends; holding the write end of its own input, it
  // would never see end of file. The copies made by dup2 on 0 and 1 stay open.
  if (pipe2(in_pipe, O_CLOEXEC) != 0) return;
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    ::close(in_pipe[0]);
    ::close(in_pipe[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);

  pid_ = spawn_child(program, args, env, actions);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  to_child_ = in_pipe[1];
  from_child_ = out_pipe[0];
  // A child that died must not end the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
}

LineChild::~LineChild() {
  if (to_child_ >= 0) ::close(to_child_);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    // Reaps the killed child, so that no zombie stays behind.
    waitpid(pid_, nullptr, 0);
  }
  if (from_child_ >= 0) ::close(from_child_);
}

bool LineChild::send(const std::string& line) {
  if (to_child_ < 0) return false;
  const std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(to_child_, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::string> LineChild::read_line(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Looked at before the clock, so a line that has already arrived is returned even with a
    // time-out of 0.
    if (const auto end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || from_child_ < 0) return std::nullopt;
    pollfd fd{from_child_, POLLIN, 0};
    // A time-out or an interrupted poll goes round again, where the remaining time decides.
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(from_child_, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

int LineChild::finish(std::chrono::milliseconds timeout) {
  if (to_child_ >= 0) {
    ::close(to_child_);
    to_child_ = -1;
  }
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The number may now be reused by another process, so the destructor must not signal it.
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The child still runs and `pid_` is kept, so the destructor can kill it.
  return -1;
}

}  // namespace quorvel::testing

#pragma once
// A child process the test talks to a line at a time: standard input and output are pipes,
// standard error is passed through. Every read waits for a line with an upper bound, so a
// hung child fails the test instead of hanging it. The child is killed when this goes.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::testing {

class LineChild {
 public:
  // `env` entries are added to (or replace those of) this process's environment.
  LineChild(const std::string& program, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& env = {});
  ~LineChild();
  LineChild(const LineChild&) = delete;
  LineChild& operator=(const LineChild&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool send(const std::string& line);
  // The next line, without its line feed; nullopt on time-out or end of output.
  std::optional<std::string> read_line(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Closes standard input and waits for the exit code (-1: killed or still running at the
  // time-out).
  int finish(std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string pending_;
};

}  // namespace quorvel::testing

// Cold start of the quorvel program in the headless desktop session: from the launch of a
// new process to the first command its page sends, over ten starts, and then the resident
// memory of the program and of each of its web processes once the page has settled.
// Run by make bench inside scripts/with-desktop-session.sh.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "program/running_program.h"

namespace {

using namespace std::chrono_literals;
using quorvel::testing::ProgramHome;
using quorvel::testing::RunningProgram;

constexpr int kStarts = 10;

long rss_kib(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

struct Child {
  int pid;
  std::string name;
};

// The processes the program started (WebKit's web and network processes).
std::vector<Child> children_of(int parent) {
  std::vector<Child> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    int ppid = 0;
    char state = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) != 2 || ppid != parent) continue;
    found.push_back({std::stoi(pid), text.substr(open + 1, close - open - 1)});
  }
  return found;
}

}  // namespace

int main() {
  std::vector<double> starts;
  for (int i = 0; i < kStarts; ++i) {
    ProgramHome home;
    const auto launched = std::chrono::steady_clock::now();
    RunningProgram program(home);
    std::optional<long long> first;
    quorvel::testing::eventually(
        [&] {
          try {
            first = program.first_request_ms();
          } catch (const std::exception&) {
            // The seam is not on the bus yet.
          }
          return first.has_value();
        },
        30s);
    if (!first) {
      std::fprintf(stderr, "start %d: the page sent no command within 30 s\n", i + 1);
      return 1;
    }
    const long long launched_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(launched.time_since_epoch()).count();
    starts.push_back(static_cast<double>(*first - launched_ms));
    if (i == kStarts - 1) {
      std::this_thread::sleep_for(3s);
      std::printf("resident memory after start: quorvel %ld KiB\n", rss_kib(program.pid()));
      for (const auto& child : children_of(program.pid())) {
        std::printf("resident memory after start: %s %ld KiB\n", child.name.c_str(), rss_kib(child.pid));
      }
    }
    if (program.signal_and_wait(SIGTERM) != 0) {
      std::fprintf(stderr, "start %d: the program did not quit cleanly\n", i + 1);
      return 1;
    }
  }
  std::vector<double> sorted = starts;
  std::sort(sorted.begin(), sorted.end());
  const double p50 = (sorted[kStarts / 2 - 1] + sorted[kStarts / 2]) / 2;
  std::printf("cold start to the page's first command over %d starts: p50 %.0f ms, min %.0f ms, max %.0f ms\n",
              kStarts, p50, sorted.front(), sorted.back());
  return 0;
}

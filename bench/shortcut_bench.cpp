// The shortcut thread's hook runs for every foreground change on the desktop: its scope
// evaluation (a full list of 20 long names, none matching) must stay far below a frame.
// A whole foreground change through the fake loop measures the thread's round trip.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bridge/events.h"
#include "platform/fake/fake_shortcut_loop.h"
#include "shortcut/scope.h"
#include "shortcut/service.h"

namespace {

using quorvel::shortcut::ForegroundProgram;

std::vector<std::string> full_list() {
  std::vector<std::string> list;
  for (int i = 0; i < 20; ++i) list.push_back("PracticeManagementSuite" + std::to_string(i) + ".exe");
  return list;
}

void BM_ScopeDecisionFullListNoMatch(benchmark::State& state) {
  const auto list = full_list();
  const ForegroundProgram notepad{ForegroundProgram::Kind::Other, std::string("practicemanagementsuite9.exx")};
  for (auto _ : state) benchmark::DoNotOptimize(quorvel::shortcut::decide_scope(list, notepad));
}
BENCHMARK(BM_ScopeDecisionFullListNoMatch);

class NullSink : public quorvel::bridge::EventSink {
 public:
  void emit(const std::string&, quorvel::Json) override {}
};

class StillClock : public quorvel::platform::Clock {
 public:
  std::uint64_t now_ms() override { return 0; }
  void sleep_ms(std::uint32_t) override {}
  std::int64_t wall_time_ms() override { return 0; }
};

void BM_ForegroundChangeRoundTrip(benchmark::State& state) {
  quorvel::platform::fake::FakeShortcutLoop loop;
  StillClock clock;
  NullSink events;
  quorvel::shortcut::ShortcutLinks links;
  links.loop = &loop;
  links.clock = &clock;
  links.events = &events;
  bool listed = false;
  links.read_foreground = [&listed] {
    return ForegroundProgram{ForegroundProgram::Kind::Other,
                             std::string(listed ? "PracticeManagementSuite19.exe" : "notepad.exe")};
  };
  auto service = quorvel::shortcut::ShortcutService::start(
      links, quorvel::shortcut::startup_shortcut("Ctrl+Shift+E"), full_list());
  loop.settle();
  for (auto _ : state) {
    listed = !listed;  // read on the loop's thread only after the delivery below starts
    loop.raise_win_event(quorvel::platform::kEventSystemForeground, 0x100);
  }
  service->stop();
}
BENCHMARK(BM_ForegroundChangeRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

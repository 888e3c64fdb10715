// One whole insert job on the fake desktop with the virtual clock: get the target, place
// 10 kB of text, paste, read back, verify, restore. The modelled waits cost no time, so
// this is the engine's own CPU time per insert (all threads of the process).

#include <benchmark/benchmark.h>

#include <string>

#include "app/services.h"
#include "insert/worker.h"
#include "platform/fake/fake_platform.h"

namespace {

using namespace quorvel;

class NullSink : public bridge::EventSink {
 public:
  void emit(const std::string&, Json) override {}
};

constexpr platform::WindowHandle kPractice = 65800;

std::string ten_kilobytes_of_note() {
  const std::string line = "Subjective: bright, alert, eating well; mild cough for 3 days.\n";
  std::string text;
  while (text.size() + line.size() <= 10 * 1024) text += line;
  return text;
}

void InsertJob10kB(benchmark::State& state) {
  std::string scene = QUORVEL_TEST_DATA_DIR;
  scene.append("/scenes/insert_practice.json");
  auto loaded = platform::fake::load_fake_desktop_platform(scene);
  if (!loaded) {
    state.SkipWithError(loaded.error().c_str());
    return;
  }
  auto fake = std::move(loaded.value());
  NullSink sink;
  auto services = app::start_services(*fake.platform, sink);
  const std::string text = ten_kilobytes_of_note();
  const insert::InsertOrder order{text, "65800:42.1234.4.5", false, false};

  for (auto _ : state) {
    state.PauseTiming();
    fake.desktop->set_field_text(kPractice, u"Seen today.", std::nullopt);
    state.ResumeTiming();
    auto outcome = services->insert_worker->send_insert_job(order)->wait();
    if (!outcome || outcome->status != insert::InsertStatus::Inserted) {
      state.SkipWithError("the insert did not answer inserted");
      break;
    }
  }
  app::shutdown_services(*services);
}
BENCHMARK(InsertJob10kB)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace

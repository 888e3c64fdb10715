// Reading a request line and a settings file whose objects hold many members. Both come
// from outside (the page, the user's disk), so their cost must grow linearly with size:
// the fitted complexity shows anything worse.

#include <benchmark/benchmark.h>

#include <string>

#include "bridge/request_line.h"
#include "settings/settings_file.h"

namespace {

// {"k0":0,"k1":1,...} with `members` members.
std::string object_text(std::size_t members) {
  std::string out = "{";
  for (std::size_t i = 0; i < members; ++i) {
    if (i > 0) out += ',';
    out += "\"k" + std::to_string(i) + "\":" + std::to_string(i);
  }
  return out + "}";
}

void BM_ReadRequestWithManyArgs(benchmark::State& state) {
  const std::string line = R"({"id":1,"cmd":"prefs_save","args":{"prefs":)" +
                           object_text(static_cast<std::size_t>(state.range(0))) + "}}";
  for (auto _ : state) benchmark::DoNotOptimize(quorvel::bridge::read_request(line));
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_ReadRequestWithManyArgs)->RangeMultiplier(2)->Range(10000, 160000)->Complexity()->Unit(benchmark::kMillisecond);

// Preferences nested one level down, as the page keeps them, in a settings file.
void BM_ParseSettingsWithManyPreferences(benchmark::State& state) {
  const std::string file = R"({"tray":false,"panel":{"drafts":)" +
                           object_text(static_cast<std::size_t>(state.range(0))) + "}}";
  for (auto _ : state) benchmark::DoNotOptimize(quorvel::settings::parse_settings_file(file));
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ParseSettingsWithManyPreferences)->RangeMultiplier(2)->Range(10000, 160000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_WriteSettingsWithManyPreferences(benchmark::State& state) {
  auto settings = quorvel::settings::parse_settings_file(
      R"({"panel":{"drafts":)" + object_text(static_cast<std::size_t>(state.range(0))) + "}}");
  for (auto _ : state) benchmark::DoNotOptimize(quorvel::settings::serialise_settings(*settings));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteSettingsWithManyPreferences)->RangeMultiplier(2)->Range(10000, 160000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

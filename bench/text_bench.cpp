// Text preparation and the paste verdict on 100,000-unit texts: both run on the insertion
// worker for every insert, so they must stay linear and far below the paste's own waits.

#include <benchmark/benchmark.h>

#include <string>

#include "insert/text_prep.h"
#include "verify/verdict.h"

namespace {

constexpr std::size_t kUnits = 100000;

// A clinical-looking text: short lines, mixed separators, blank lines, blanks around breaks.
std::u16string note_text(std::size_t units) {
  static const std::u16string pieces[] = {u"S: Dog presented with cough. ", u"\r\n", u"O: T 38.9 ",
                                          u"\n", u"  \t", u"\r", u"A: Kennel cough \U0001F436", u"\n\n"};
  std::u16string out;
  out.reserve(units + 64);
  for (std::size_t i = 0; out.size() < units; ++i) out += pieces[i % std::size(pieces)];
  out.resize(units);
  if ((out.back() & 0xFC00) == 0xD800) out.back() = u'x';  // no split surrogate pair at the end
  return out;
}

// Sizes up to the insert limit, with a fitted complexity: anything worse than linear shows.
void BM_PrepareMultiLine(benchmark::State& state) {
  const std::u16string text = note_text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(quorvel::insert::prepare_multi_line(text));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PrepareMultiLine)->RangeMultiplier(10)->Range(1000, kUnits)->Complexity()->Unit(benchmark::kMicrosecond);

void BM_PrepareSingleLine(benchmark::State& state) {
  const std::u16string text = note_text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(quorvel::insert::prepare_single_line(text));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PrepareSingleLine)->RangeMultiplier(10)->Range(1000, kUnits)->Complexity()->Unit(benchmark::kMicrosecond);

// Worst case for single-line preparation: nothing but blanks and breaks at both ends.
void BM_PrepareSingleLineBlankLines(benchmark::State& state) {
  std::u16string text;
  while (text.size() < kUnits / 2) text += u" \t\r\n";
  text += u"x";
  while (text.size() < kUnits) text += u"\n \t";
  for (auto _ : state) benchmark::DoNotOptimize(quorvel::insert::prepare_single_line(text));
}
BENCHMARK(BM_PrepareSingleLineBlankLines)->Unit(benchmark::kMicrosecond);

// The expected text lands in the middle of a 100,000-unit field: every comparison runs over
// the whole of it.
void BM_VerifyInsertedMidField(benchmark::State& state) {
  const auto units = static_cast<std::size_t>(state.range(0));
  const std::u16string expected = quorvel::insert::prepare_multi_line(note_text(units / 2));
  const std::u16string around = note_text(units / 2);
  const std::size_t half = around.size() / 2;
  const quorvel::verify::FieldReading before{
      around, quorvel::platform::TextSelection{half, half}};
  const std::u16string after = around.substr(0, half) + expected + around.substr(half);
  for (auto _ : state) {
    const auto verdict = quorvel::verify::verify(before, after, expected);
    if (verdict != quorvel::verify::Verdict::Inserted) state.SkipWithError("unexpected verdict");
    benchmark::DoNotOptimize(verdict);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_VerifyInsertedMidField)->RangeMultiplier(10)->Range(1000, kUnits)->Complexity()->Unit(benchmark::kMicrosecond);

void BM_VerifyPartial(benchmark::State& state) {
  const std::u16string expected = note_text(kUnits);
  const quorvel::verify::FieldReading before{u"", quorvel::platform::TextSelection{0, 0}};
  const std::u16string after = expected.substr(0, kUnits - 100);
  for (auto _ : state) benchmark::DoNotOptimize(quorvel::verify::verify(before, after, expected));
}
BENCHMARK(BM_VerifyPartial)->Unit(benchmark::kMicrosecond);

}  // namespace

// What a key costs with an empty and with a long tape, and what loading and
// saving a long tape cost. A key must not depend on the tape's length.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/ProgramSession.h"
#include "app/ZQLask_U.h"
#include "platform/Keys.h"
#include "platform/headless/Headless.h"

namespace zq {
namespace {

constexpr int kLongTape = 1000000;

std::vector<std::string> LongTape() {
  std::vector<std::string> lines;
  lines.reserve(kLongTape);
  for (int i = 0; i < kLongTape; ++i) lines.push_back("+     " + std::to_string(i % 100000));
  return lines;
}

// A running program in a folder of its own, as the tests run it. Its end is
// no close: that would save the tape.
class Program {
 public:
  Program() : session_(backend_, folder_.Path()) {
    session_.Start();
    form = session_.Form();
  }
  void Type(char c) {
    const KeyStroke k = KeyForChar(c);
    form->UserKey(k.key, k.shift, k.ch);
  }
  TLaskinForm* form = nullptr;

 private:
  TempFolder folder_{"zq-bench"};
  HeadlessBackend backend_;
  ProgramSession session_;
};

void KeyPairs(benchmark::State& state, bool longTape) {
  Program p;
  if (longTape) {
    p.form->ListBox->Items.Assign(LongTape());
    p.form->ListBox->Items.Add("");
  }
  for (auto _ : state) {
    p.Type('5');
    p.Type('+');
  }
  state.counters["tape lines"] = p.form->ListBox->Items.Count();
  state.SetItemsProcessed(state.iterations() * 2);
}

void BM_KeyEmptyTape(benchmark::State& state) { KeyPairs(state, false); }
void BM_KeyLongTape(benchmark::State& state) { KeyPairs(state, true); }

void BM_SaveTape(benchmark::State& state) {
  Program p;
  p.form->ListBox->Items.Assign(LongTape());
  for (auto _ : state) p.form->SaveTape();
  state.SetItemsProcessed(state.iterations() * kLongTape);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(TapeFileName)));
}

void BM_LoadTape(benchmark::State& state) {
  Program p;
  p.form->ListBox->Items.Assign(LongTape());
  p.form->SaveTape();
  for (auto _ : state) {
    p.form->LoadTape();
    benchmark::DoNotOptimize(p.form->ListBox->Items.Count());
  }
  state.SetItemsProcessed(state.iterations() * kLongTape);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(TapeFileName)));
}

BENCHMARK(BM_KeyEmptyTape);
BENCHMARK(BM_KeyLongTape);
BENCHMARK(BM_SaveTape)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTape)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zq

BENCHMARK_MAIN();

// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A long tape file as the program keeps it: loading it with the last lines
// read as the list shows them, and each save a deactivation makes (nothing
// changed, one empty line added, a key's lines changed and added, the same
// across a page of the file), at 100,000, 1,000,000 and 10,000,000 lines.
// Resident memory after the load is a counter. Saves are synced, as the
// program's are.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Strings.h"
#include "tests/support/TempFolder.h"

namespace zq {
namespace {

// One folder of tapes for the whole run, a tape of each length made once.
const std::string& TapeOf(int lines) {
  static test::TempFolder folder("zq-bench-kept");
  static std::map<int, std::string> made;
  auto it = made.find(lines);
  if (it != made.end()) return it->second;
  std::vector<std::string> text;
  text.reserve(static_cast<size_t>(lines));
  for (int i = 0; i < lines; ++i) text.push_back("+     " + std::to_string(i % 100000));
  TStrings tape;
  tape.Assign(text);
  const std::string path = folder.Path() + "/tape-" + std::to_string(lines) + ".log";
  tape.SaveToFile(path);
  return made.emplace(lines, path).first->second;
}

double RssMb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  return 0;
}

void ShowLast(const TStrings& tape) {
  for (int i = std::max(0, tape.Count() - 40); i < tape.Count(); ++i)
    benchmark::DoNotOptimize(tape.View(i).data());
}

void BM_KeptLoad(benchmark::State& state) {
  const std::string& path = TapeOf(static_cast<int>(state.range(0)));
  const double before = RssMb();
  double after = before;
  for (auto _ : state) {
    auto tape = std::make_unique<TStrings>();
    tape->LoadFromFile(path);
    ShowLast(*tape);
    after = RssMb();
    state.PauseTiming();
    tape.reset();
    state.ResumeTiming();
  }
  state.counters["rss_mb_added"] = after - before;
}

// kind 0: nothing changed; 1: one empty line added; 2: a key, as "12" "+"
// leaves the tape: the current line "+" gets its number and a new "+" is
// added; 3: the same key where its bytes cross a page of the file, so that
// it cannot be written in place.
void Save(benchmark::State& state, int kind) {
  const std::string& path = TapeOf(static_cast<int>(state.range(0)));
  TStrings tape;
  tape.LoadFromFile(path);
  ShowLast(tape);
  if (kind >= 2) {
    tape.Add("+");
    tape.SaveToFile(path);
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::string mark = "+";
    if (kind == 3) {
      // Blanks before the mark, saved first: the file then ends at a page's
      // end, and the key's line end and new line lie across it.
      struct stat st {};
      ::stat(path.c_str(), &st);
      mark = std::string((4096 - static_cast<size_t>(st.st_size) % 4096) % 4096, ' ') + "+";
      tape.Put(tape.Count() - 1, mark);
      tape.SaveToFile(path);
    }
    if (kind == 1) tape.Add("");
    if (kind >= 2) {
      tape.Put(tape.Count() - 1, mark + "         12");
      tape.Add("+");
    }
    state.ResumeTiming();
    tape.SaveToFile(path);
  }
}

void BM_KeptSaveUnchanged(benchmark::State& state) { Save(state, 0); }
void BM_KeptSaveEmptyLine(benchmark::State& state) { Save(state, 1); }
void BM_KeptSaveAKey(benchmark::State& state) { Save(state, 2); }
void BM_KeptSaveAKeyAcrossAPage(benchmark::State& state) { Save(state, 3); }

BENCHMARK(BM_KeptLoad)->Arg(100000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeptSaveUnchanged)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeptSaveEmptyLine)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeptSaveAKey)->Arg(100000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeptSaveAKeyAcrossAPage)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zq

BENCHMARK_MAIN();

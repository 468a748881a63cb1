// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The journal: what it adds to a key, and a correction, a removal and an
// undo in a session of 100,000 and of 1,000,000 events, near its start (the
// whole session replayed) and near its end, of amounts on the adding
// machine and of calculations; and what a session holds in memory.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "calc/Journal.h"

namespace zq {
namespace {

// A session of about n events: amounts of four to six keys on the adding
// machine, each taken by "+", a "=" now and then; or, with calculations,
// in the normal mode: two or three numbers with "+", "-", "*" or "/" and a
// "=", which write more numbers an event.
struct TSession {
  TCalculator Value;
  std::vector<std::string> Tape{"", ""};
  std::vector<TCalcEvent> Events;
  explicit TSession(size_t n, bool calculations = false) {
    Value.FTapeMode = !calculations;
    Value.TapeLines = 2;
    for (size_t i = 0; Events.size() < n; ++i) {
      const std::string amount = std::to_string(100 + i % 9000) + "." + std::to_string(i % 100);
      for (char c : amount) Events.push_back(TCalcEvent::Typed(c));
      if (!calculations) {
        Events.push_back(TCalcEvent::Typed(i % 50 == 49 ? '=' : '+'));
        continue;
      }
      const bool last = i % 3 == 2 || (i % 7 == 1 && i % 3 == 1);
      Events.push_back(TCalcEvent::Typed(last ? '=' : "+-*/"[i % 4]));
    }
  }
};

TJournal Recorded(const TSession& s) {
  TJournal j;
  j.Start(s.Value, static_cast<int>(s.Tape.size()),
          [t = s.Tape](int line) { return t[static_cast<size_t>(line)]; });
  for (const TCalcEvent& e : s.Events) j.Record(e);
  return j;
}

// An entered line near the start or the end of the tape.
int EnteredLine(const TJournal& j, bool nearEnd) {
  if (nearEnd) {
    for (int i = j.Count() - 1; i >= 0; --i)
      if (j.Check(i).Result == TJournalEdit::TResult::Done) return i;
  }
  for (int i = 0; i < j.Count(); ++i)
    if (j.Check(i).Result == TJournalEdit::TResult::Done) return i;
  return -1;
}

// A key straight into the value, as the window did without a journal.
void BM_KeyStep(benchmark::State& state) {
  TCalculator v;
  v.TapeLines = 2;
  const char keys[] = "1234.5+";
  size_t k = 0;
  std::vector<std::string> tape{"", ""};
  for (auto _ : state) {
    TStepResult r = Step(v, TCalcEvent::Typed(keys[k++ % 7]));
    for (const TShown& s : r.Shown) {
      if (s.Kind == TShown::TKind::PutLine) tape[static_cast<size_t>(s.Line)] = s.Text;
      if (s.Kind == TShown::TKind::AddLine) tape.push_back(s.Text);
    }
    v = r.Value;
    v.TapeLines = static_cast<int>(tape.size());
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_KeyStep);

// The same key recorded in the journal, which keeps its lines too.
void BM_KeyRecord(benchmark::State& state) {
  TJournal j;
  const std::vector<std::string> tape{"", ""};
  j.Start(TCalculator(), 2, [tape](int line) { return tape[static_cast<size_t>(line)]; });
  const char keys[] = "1234.5+";
  size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(j.Record(TCalcEvent::Typed(keys[k++ % 7])));
}
BENCHMARK(BM_KeyRecord);

// What a session of 1,000,000 events holds on the heap, per event.
void BM_RecordMemory(benchmark::State& state) {
  const TSession s(1000000);
  for (auto _ : state) {
    const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
    TJournal j = Recorded(s);
    state.counters["bytes per event"] =
        static_cast<double>(mallinfo2().uordblks + mallinfo2().hblkhd - before) /
        static_cast<double>(j.Events());
  }
}
BENCHMARK(BM_RecordMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// What: 0 correct, 1 remove, 2 undo the last change, 3 undo a correction;
// where: 0 start, 1 end.
void BM_Edit(benchmark::State& state) {
  const TSession s(static_cast<size_t>(state.range(0)));
  TJournal base = Recorded(s);
  const int line = EnteredLine(base, state.range(2) == 1);
  for (auto _ : state) {
    state.PauseTiming();
    TJournal j = base;
    if (state.range(1) == 3) j.Correct(line, "42.5");
    state.ResumeTiming();
    switch (state.range(1)) {
      case 0: benchmark::DoNotOptimize(j.Correct(line, "42.5")); break;
      case 1: benchmark::DoNotOptimize(j.Remove(line)); break;
      default: benchmark::DoNotOptimize(j.Undo()); break;
    }
    state.PauseTiming();
    j = TJournal();
    state.ResumeTiming();
  }
  static const char* const kWhat[] = {"correct", "remove", "undo", "undo a correction"};
  state.SetLabel(std::string(kWhat[state.range(1)]) +
                 (state.range(2) == 1 ? " near the end" : " near the start"));
}
BENCHMARK(BM_Edit)
    ->ArgsProduct({{100000, 1000000}, {0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A correction near the start of a session of calculations in the normal
// mode (everything after it replayed).
void BM_EditCalculations(benchmark::State& state) {
  const TSession s(static_cast<size_t>(state.range(0)), true);
  TJournal base = Recorded(s);
  const int line = EnteredLine(base, false);
  for (auto _ : state) {
    state.PauseTiming();
    TJournal j = base;
    state.ResumeTiming();
    const TJournalEdit edit = j.Correct(line, "42.5");
    state.PauseTiming();
    if (edit.Result != TJournalEdit::TResult::Done)
      state.SkipWithError("the correction was refused");
    j = TJournal();
    state.ResumeTiming();
  }
  state.SetLabel("correct near the start, " + std::to_string(base.Count()) + " lines");
}
BENCHMARK(BM_EditCalculations)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace zq

BENCHMARK_MAIN();

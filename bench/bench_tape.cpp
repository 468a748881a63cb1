// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What a key costs with an empty and with a long tape, and what loading,
// saving, exporting and laying out a long tape cost. A key must not depend
// on the tape's length.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/ProgramSession.h"
#include "app/ZQLask_U.h"
#include "calc/TapeExport.h"
#include "platform/Keys.h"
#include "platform/PrintLayout.h"
#include "platform/headless/Headless.h"
#include "tests/support/TempFolder.h"

namespace zq {
namespace {

constexpr int kLongTape = 1000000;

std::vector<std::string> LongTape() {
  std::vector<std::string> lines;
  lines.reserve(kLongTape);
  for (int i = 0; i < kLongTape; ++i) lines.push_back("+     " + std::to_string(i % 100000));
  return lines;
}

// Lines as the engine writes them: marks of one and two characters, numbers
// with decimals and without, an empty line now and then.
std::vector<std::string> RealTape() {
  static const char* const kMarks[] = {"+", "-", "=", " ", "*", "1/", "V\xAF", " "};
  std::vector<std::string> lines;
  lines.reserve(kLongTape + 1);
  for (int i = 0; i < kLongTape; ++i) {
    if (i % 50 == 49) {
      lines.emplace_back();
      continue;
    }
    std::string number = std::to_string(i % 100000);
    if (i % 3 == 0) number += ".25";
    lines.push_back(std::string(kMarks[i % 8]) + " " +
                    std::string(10 - std::min<size_t>(10, number.size()), ' ') + number);
  }
  lines.emplace_back();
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
  const std::string& Dir() const { return folder_.Path(); }

 private:
  test::TempFolder folder_{"zq-bench"};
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

// The same number of pairs in every build, so that callgrind's instructions
// a key compare: an operator's pair, and a digit taken back by Backspace,
// which writes no line; on an empty tape and on the long one.
void BM_KeyPairsFixed(benchmark::State& state) {
  Program p;
  if (state.range(1) != 0) {
    p.form->ListBox->Items.Assign(LongTape());
    p.form->ListBox->Items.Add("");
  }
  const char second = state.range(0) != 0 ? '+' : '\b';
  for (auto _ : state) {
    p.Type('5');
    p.Type(second);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

void BM_SaveTape(benchmark::State& state) {
  Program p;
  p.form->ListBox->Items.Assign(LongTape());
  // The first line changed each time: a save of lines the file already
  // holds writes nothing, and one of a few new ones only those.
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    p.form->ListBox->Items.Put(0, flip ? "          1" : "          2");
    p.form->SaveTape();
  }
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

// The same load with the line index a close leaves beside the tape: the
// lines are not counted, the last ones read.
void BM_LoadTapeIndexed(benchmark::State& state) {
  Program p;
  p.form->ListBox->Items.Assign(LongTape());
  p.form->SaveTape();
  if (!p.form->ListBox->Items.SaveIndex(TapeFileName, TapeIndexFileName())) {
    state.SkipWithError("no line index written");
    return;
  }
  for (auto _ : state) {
    p.form->LoadTape();
    benchmark::DoNotOptimize(p.form->ListBox->Items.Count());
  }
  if (!p.form->ListBox->Items.CountedByIndex()) state.SkipWithError("the index was passed over");
  state.SetItemsProcessed(state.iterations() * kLongTape);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(TapeFileName)));
}

// The save command's work once its file is chosen: the text or CSV made
// from a million lines and written through a new file that replaces the
// old one (synced).
void Export(benchmark::State& state, TTapeFormat format, const char* name) {
  Program p;
  p.form->ListBox->Items.Assign(RealTape());
  const std::string path = p.Dir() + "/" + name;
  for (auto _ : state) p.form->ExportTape(path, format);
  state.SetItemsProcessed(state.iterations() * kLongTape);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}

void BM_ExportText(benchmark::State& state) { Export(state, TTapeFormat::Text, "nauha.txt"); }
void BM_ExportCsv(benchmark::State& state) { Export(state, TTapeFormat::Csv, "nauha.csv"); }

// Which lines go on which of some 15,000 pages: what the print command
// works out before the first page, with 67 lines a page (10 points on A4).
void BM_LayoutPages(benchmark::State& state) {
  TStrings tape;
  tape.Assign(RealTape());
  for (auto _ : state) {
    const TTapeSpan span = TapeOutputLines(tape, -1);
    const TPageLayout layout(span.Count, 67);
    int64_t lines = 0;
    for (int page = 1; page <= layout.PageCount(); ++page) lines += layout.LineCount(page);
    benchmark::DoNotOptimize(lines);
  }
  state.counters["pages"] = TPageLayout(kLongTape, 67).PageCount();
  state.SetItemsProcessed(state.iterations() * kLongTape);
}

BENCHMARK(BM_KeyEmptyTape);
BENCHMARK(BM_KeyLongTape);
BENCHMARK(BM_KeyPairsFixed)
    ->ArgNames({"operator", "long"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Iterations(3000);
BENCHMARK(BM_SaveTape)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTape)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTapeIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutPages)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zq

BENCHMARK_MAIN();

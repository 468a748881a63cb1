// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Reading and writing one setting in the program's own small settings file.
// Each call loads the whole file, and a change writes it back, synced.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "lib/IniFile.h"
#include "tests/support/TempFolder.h"

namespace zq {
namespace {

// What the program leaves after a few runs.
constexpr char kIniText[] =
    "[ZQ-Vudavu]\r\n"
    "Paikka=75,-1356,175,231\r\n"
    "FontSize=12\r\n"
    "Nauhalaskin=1\r\n";

struct IniFolder {
  IniFolder() { std::ofstream(path, std::ios::binary) << kIniText; }
  test::TempFolder dir{"zq-bench-ini"};
  std::string path = dir.Path() + "/zq-vudavu.ini";
};

void BM_ReadIniInt(benchmark::State& state) {
  IniFolder f;
  int32_t size = 0;
  for (auto _ : state) {
    ReadIniInt("ZQ-Vudavu", "FontSize", 12, size, f.path);
    benchmark::DoNotOptimize(size);
  }
  if (size != 12) state.SkipWithError("FontSize not read");
}

// A new value each time: the file is written back every call.
void BM_WriteIniInt(benchmark::State& state) {
  IniFolder f;
  int32_t size = 12;
  for (auto _ : state) {
    size = size == 12 ? 13 : 12;
    WriteIniInt("ZQ-Vudavu", "FontSize", size, f.path);
  }
  int32_t back = 0;
  ReadIniInt("ZQ-Vudavu", "FontSize", 0, back, f.path);
  if (back != size) state.SkipWithError("FontSize not written");
}

BENCHMARK(BM_ReadIniInt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteIniInt)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zq

BENCHMARK_MAIN();

// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Writes the long tape file the benchmarks share: the lines bench_tape
// loads and saves, written as the program writes a tape.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/Strings.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_tape FILE [LINES]\n");
    return 2;
  }
  const long count = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 1000000;
  if (count <= 0) {
    std::fprintf(stderr, "make_tape: LINES must be a positive number\n");
    return 2;
  }
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(count));
  for (long i = 0; i < count; ++i) lines.push_back("+     " + std::to_string(i % 100000));
  zq::TStrings tape;
  tape.Assign(lines);
  try {
    tape.SaveToFile(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_tape: %s\n", e.what());
    return 1;
  }
  return 0;
}

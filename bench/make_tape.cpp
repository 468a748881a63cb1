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
  // A name that begins with "-" is an option mistyped (--help), not a file
  // to fill with a tape.
  if (argc < 2 || argc > 3 || argv[1][0] == '-') {
    const bool help =
        argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h");
    std::fprintf(
        help ? stdout : stderr,
        "usage: make_tape FILE [LINES]\n"
        "Writes LINES (1000000 unless given) tape lines to FILE as the program saves a tape.\n");
    return help ? 0 : 2;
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

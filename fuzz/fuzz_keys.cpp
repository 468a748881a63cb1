// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Key and action sequences played into the program, every invariant checked
// after every event (fuzz/KeyChecker.h says which).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/KeyChecker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string violation = zq::fuzzkeys::Run(data, size);
  if (!violation.empty()) {
    std::fprintf(stderr, "fuzz_keys: %s\n", violation.c_str());
    std::abort();
  }
  return 0;
}

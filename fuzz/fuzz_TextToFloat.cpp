// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Any text reads as a finite number, also as a pasted one; only an integer
// part past the double range may fault, and then only with an overflow.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib/NumText.h"
#include "platform/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (double (*read)(const std::string&) : {zq::TextToFloat, zq::PastedNumber}) {
    try {
      const double value = read(text);
      if (!std::isfinite(value)) abort();
    } catch (const zq::EOverflow&) {
    } catch (...) {
      abort();
    }
  }
  return 0;
}

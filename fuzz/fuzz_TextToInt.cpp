// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Reading an integer never fails, and every integer reads back from its text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/NumText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    (void)zq::TextToInt(text);
    (void)zq::IsIntegerText(text);
    if (size >= 4) {
      int32_t v;
      std::memcpy(&v, data, sizeof v);
      if (zq::TextToInt(zq::IntToText(v)) != v) abort();
      if (zq::TextToInt(zq::IntToTextWidth(v, -12)) != v) abort();
    }
  } catch (...) {
    abort();
  }
  return 0;
}

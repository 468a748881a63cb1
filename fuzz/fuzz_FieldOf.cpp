// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Picking fields, words and parts of any text never fails, and never returns
// more than the text holds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib/TextUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const char delimiter = static_cast<char>(data[0]);
  const int32_t n = static_cast<int8_t>(data[1]);
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  try {
    if (zq::FieldOf(text, delimiter, n).size() > text.size()) abort();
    if (n <= 0 && !zq::FieldOf(text, delimiter, n).empty()) abort();

    const std::string word = zq::WordOf(text, n);
    if (word.size() > text.size() || word.find_first_of(" \t") != std::string::npos) abort();

    const int32_t from = static_cast<int8_t>(delimiter);
    const std::string part = zq::CopyText(text, from, n);
    if (part.size() > text.size() || text.find(part) == std::string::npos) abort();

    // The needle is a piece of the text, so it is always found at least once.
    const std::string needle = text.substr(0, text.size() / 4);
    int32_t position = -1;
    const bool found = zq::FindOccurrence(position, needle, text, n, from, data[0] & 1);
    if (found != (position != 0)) abort();
    if (found && (position < 1 || static_cast<size_t>(position) > text.size() + 1)) abort();
    if (found && text.compare(static_cast<size_t>(position - 1), needle.size(), needle) != 0 &&
        (data[0] & 1)) {
      abort();
    }
    if (!zq::FindOccurrence(position, needle, text, 1, 1, true) || position != 1) abort();
  } catch (...) {
    abort();
  }
  return 0;
}

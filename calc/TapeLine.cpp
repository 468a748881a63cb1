// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "calc/TapeLine.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "lib/NumText.h"

namespace zq {

std::string FormatTapeLine(std::string_view mark, std::string_view number) {
  std::string line(mark.substr(0, 2));
  line += ' ';
  line += number;
  return line;
}

TTapeLineView ViewTapeLine(std::string_view line) {
  TTapeLineView out;
  // The first word from the third character on, words parted as WordOf
  // parts them.
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  size_t k = std::min<size_t>(2, line.size());
  while (k < line.size() && blank(line[k])) ++k;
  const size_t first = k;
  while (k < line.size() && !blank(line[k])) ++k;
  out.Number = line.substr(first, k - first);
  out.Mark = line.substr(0, 2);
  while (!out.Mark.empty() && out.Mark.back() == ' ') out.Mark.remove_suffix(1);
  return out;
}

TTapeLine ParseTapeLine(std::string_view line) {
  const TTapeLineView v = ViewTapeLine(line);
  return {std::string(v.Mark), std::string(v.Number)};
}

bool TTapeLine::HoldsNumber() const { return TTapeLineView{Mark, Number}.HoldsNumber(); }

bool TTapeLineView::HoldsNumber() const {
  const std::string_view s = Number;
  size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0;
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9')
      digits = true;
    else if (s[i] == '.' && !point)
      point = true;
    else
      return false;
  }
  return digits;
}

namespace {

constexpr int32_t kColumns = 10;

// The number's text, right-aligned in the tape's columns, ends at end,
// which has kNumberTextMax characters before it: where it begins.
char* WriteTapeNumber(int32_t decimals, double x, char* end) {
  int32_t d = 0;
  // As many decimals as x needs is FloatToText's -kMaxWrittenDecimals.
  char* p = WriteNumberText(decimals < 0 ? -kMaxWrittenDecimals : decimals, x, end, d);
  const int64_t field = d > 0 ? kColumns + d + 1 : kColumns;
  while (end - p < field) *--p = ' ';
  return p;
}

}  // namespace

std::string TapeNumber(int32_t decimals, double x) {
  std::array<char, kNumberTextMax> buffer;
  char* end = buffer.data() + buffer.size();
  const char* begin = WriteTapeNumber(decimals, x, end);
  return std::string(begin, static_cast<size_t>(end - begin));
}

std::string TapeNumberLine(std::string_view mark, int32_t decimals, double x) {
  std::array<char, kNumberTextMax + 3> buffer;
  char* end = buffer.data() + buffer.size();
  char* begin = WriteTapeNumber(decimals, x, end);
  *--begin = ' ';
  const std::string_view m = mark.substr(0, 2);
  begin -= m.size();
  std::memcpy(begin, m.data(), m.size());
  return std::string(begin, static_cast<size_t>(end - begin));
}

}  // namespace zq

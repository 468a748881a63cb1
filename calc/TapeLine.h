// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// One line of the tape: a mark of one or two characters, a blank, and the
// number right-aligned behind it. Written here and read back here only.
#include <cstdint>
#include <string>
#include <string_view>

namespace zq {

struct TTapeLine {
  std::string Mark;    // without the blanks that pad it to two columns
  std::string Number;  // the first word after the mark's two columns, as written
  // Number is a number as the tape writes it: a sign, digits, a point, digits.
  bool HoldsNumber() const;
};

// The same parts as views into the line, for reading many lines.
struct TTapeLineView {
  std::string_view Mark;
  std::string_view Number;
  bool HoldsNumber() const;
};
TTapeLineView ViewTapeLine(std::string_view line);

// The mark, cut to its first two characters, a blank and the number text.
std::string FormatTapeLine(std::string_view mark, std::string_view number);
TTapeLine ParseTapeLine(std::string_view line);

// x as the tape and the total line write it: FloatToText(10, d, x), where d
// is decimals, or below 0 DecimalsNeeded(x); the same text and the same
// faults, made without a string between.
std::string TapeNumber(int32_t decimals, double x);
// FormatTapeLine(mark, TapeNumber(decimals, x)) in one string.
std::string TapeNumberLine(std::string_view mark, int32_t decimals, double x);

}  // namespace zq

// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "calc/TapeLine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "lib/NumText.h"
#include "platform/Errors.h"
#include "platform/Fpu.h"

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

// The steps of DecimalsNeeded, RoundToDecimals and FloatToText, operation
// for operation, with their powers of ten looked up: those take an
// exponential and a logarithm each, five or more times a number.
constexpr long double kRoundBias = 0.50000000001L;
constexpr long double kLowerTolerance = 0.0000001L;
constexpr long double kUpperTolerance = 0.9999999L;
constexpr int32_t kMaxDecimalsNeeded = 15;
constexpr int32_t kMaxWrittenDecimals = 8;
constexpr long double kTwoTo63 = 9223372036854775808.0L;
constexpr int32_t kColumns = 10;
// Room for the most the writer can make: a sign, ten digits, the point and
// ten digits of a fraction (eight at most are ever shown).
constexpr size_t kMaxNumber = 22;

struct TPowers {
  // Power(10, i), and RoundToInt of it.
  std::array<double, kMaxDecimalsNeeded + 1> Of;
  std::array<int64_t, kMaxDecimalsNeeded + 1> Rounded;
};

const TPowers& Powers() {
  static const TPowers powers = [] {
    TPowers p;
    for (size_t i = 0; i < p.Of.size(); ++i) {
      p.Of[i] = Power(10.0, static_cast<double>(i));
      p.Rounded[i] = RoundToInt(p.Of[i]);
    }
    return p;
  }();
  return powers;
}

int32_t SignOfValue(long double x) { return x < 0.0L ? -1 : (x > 0.0L ? 1 : 0); }

// RoundToInt, with a whole value below 2^53 taken through a double: the
// conversion from 80 bits switches the rounding mode twice.
int64_t RoundedInt(long double x) {
  const long double t = fpu::Trunc(fpu::Add(x, SignOfValue(x) * kRoundBias));
  if (!(t >= -kTwoTo63 && t < kTwoTo63)) throw EInvalidOp();
  if (t > -9007199254740992.0L && t < 9007199254740992.0L)
    return static_cast<int64_t>(static_cast<double>(t));
  return static_cast<int64_t>(t);
}

// The digits of n before end, at least width of them: where they begin.
char* WriteDigits(char* end, uint32_t n, int32_t width) {
  char* p = end;
  do {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (end - p < width) *--p = '0';
  return p;
}

// The number's text, right-aligned, ends at end: where it begins.
char* WriteTapeNumber(int32_t decimals, double x, char* end) {
  const TPowers& powers = Powers();
  int32_t d = decimals;
  // The scaled value DecimalsNeeded found whole at d, which RoundToDecimals
  // makes again.
  double scaled = 0;
  bool haveScaled = false;
  if (d < 0) {
    d = kMaxDecimalsNeeded;
    for (int32_t i = 0; i < kMaxDecimalsNeeded; ++i) {
      const double s = fpu::ToDouble(fpu::Mul(powers.Of[static_cast<size_t>(i)], x));
      const long double a = fabsl(s);
      // a is a double: so is its whole part.
      const long double f = a - static_cast<long double>(std::trunc(std::fabs(s)));
      if (f < kLowerTolerance || f > kUpperTolerance) {
        d = i;
        scaled = s;
        haveScaled = true;
        break;
      }
    }
  }
  if (d > kMaxWrittenDecimals) {
    d = kMaxWrittenDecimals;
    haveScaled = false;
  }

  // RoundToDecimals(d, x).
  const double scale = powers.Of[static_cast<size_t>(d)];
  double t = haveScaled ? scaled : fpu::ToDouble(fpu::Mul(scale, x));
  t = fpu::ToDouble(fpu::Trunc(fpu::Add(t, SignOfValue(t) * kRoundBias)));
  const double y = fpu::ToDouble(fpu::Div(t, scale));

  if (std::fabs(y) >= 9223372036854775808.0) throw EInvalidOp();
  const double whole = std::trunc(y);
  if (whole < -2147483648.0 || whole > 2147483647.0) throw ERangeError();
  int32_t intPart = static_cast<int32_t>(whole);
  const double frac = fpu::ToDouble(fpu::Sub(y, intPart));

  const int64_t fracScale = powers.Rounded[static_cast<size_t>(d) + 1];
  int64_t digits = RoundedInt(fpu::Mul(static_cast<long double>(fracScale), frac));
  digits = (digits < 0 ? -digits : digits) / 10;

  char* p = end;
  if (d > 0) {
    char* fraction = WriteDigits(end, static_cast<uint32_t>(digits), d);
    if (end - fraction > d) {
      // The fraction rounded up to a whole unit: carry it into the integer part.
      if (y > 0) {
        if (intPart == INT32_MAX) throw ERangeError();
        ++intPart;
      } else if (y < 0) {
        if (intPart == INT32_MIN) throw ERangeError();
        --intPart;
      }
    }
    p = end - d;
    *--p = DecimalSeparator;
  }
  const int64_t whole64 = intPart;
  p = WriteDigits(p, static_cast<uint32_t>(whole64 < 0 ? -whole64 : whole64), 1);
  // A negative zero is not below 0 and stays unsigned.
  if (intPart < 0 || (intPart == 0 && y < 0)) *--p = '-';

  const int64_t field = d > 0 ? kColumns + d + 1 : kColumns;
  while (end - p < field) *--p = ' ';
  return p;
}

}  // namespace

std::string TapeNumber(int32_t decimals, double x) {
  std::array<char, kMaxNumber + 1> buffer;
  char* end = buffer.data() + buffer.size();
  const char* begin = WriteTapeNumber(decimals, x, end);
  return std::string(begin, static_cast<size_t>(end - begin));
}

std::string TapeNumberLine(std::string_view mark, int32_t decimals, double x) {
  std::array<char, kMaxNumber + 3> buffer;
  char* end = buffer.data() + buffer.size();
  char* begin = WriteTapeNumber(decimals, x, end);
  *--begin = ' ';
  const std::string_view m = mark.substr(0, 2);
  begin -= m.size();
  std::memcpy(begin, m.data(), m.size());
  return std::string(begin, static_cast<size_t>(end - begin));
}

}  // namespace zq

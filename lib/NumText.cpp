// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "lib/NumText.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "lib/TextUtil.h"
#include "platform/Errors.h"
#include "platform/Fpu.h"

namespace zq {

char DecimalSeparator = '.';

namespace {

// One half plus 10^-11: values a hair short of a half still round away from zero.
constexpr long double kRoundBias = 0.50000000001L;
// A scaled fraction this close to a whole number counts as whole.
constexpr long double kLowerTolerance = 0.0000001L;
constexpr long double kUpperTolerance = 0.9999999L;
constexpr int32_t kMaxReadFractionDigits = 9;
constexpr int32_t kMaxDecimalsNeeded = 15;

constexpr long double kTwoTo63 = 9223372036854775808.0L;

// Outcome of one pass of the integer syntax; failPos counts from 1.
struct IntParse {
  bool ok = false;
  int32_t value = 0;
  size_t failPos = 0;
};

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

IntParse ParseInteger(const std::string& text) {
  IntParse r;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && text[i] == ' ') ++i;
  auto failAt = [&](size_t index) {
    r.ok = false;
    r.failPos = index + 1;
    return r;
  };

  bool hex = false;
  if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }

  if (hex) {
    uint32_t value = 0;
    bool anyDigit = false;
    for (; i < n; ++i) {
      const int v = HexDigitValue(text[i]);
      if (v < 0 || value > 0x0FFFFFFFu) return failAt(i);
      value = value * 16u + static_cast<uint32_t>(v);
      anyDigit = true;
    }
    if (!anyDigit) return failAt(n);
    r.ok = true;
    r.value = static_cast<int32_t>(value);  // eight digits fill all 32 bits
    return r;
  }

  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  // The digit that would leave the signed 32-bit range is where the parse stops.
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t value = 0;
  bool anyDigit = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (!IsDigitChar(c)) return failAt(i);
    const int64_t next = value * 10 + (c - '0');
    if (next > limit) return failAt(i);
    value = next;
    anyDigit = true;
  }
  if (!anyDigit) return failAt(n);
  r.ok = true;
  r.value = static_cast<int32_t>(negative ? -value : value);
  return r;
}

// Fill of count copies; count may exceed the int32 range for extreme widths.
std::string FillOf(char c, int64_t count) {
  if (count <= 0) return std::string();
  if (count <= INT32_MAX) return RepeatChar(c, static_cast<int32_t>(count));
  return std::string(static_cast<size_t>(count), c);
}

// Power(10, n) for the powers a number's text takes: each an exponential
// and a logarithm, five or more times a number.
constexpr size_t kTabledPowers = kMaxDecimalsNeeded + 2;
struct TTenPowers {
  std::array<double, kTabledPowers> of;
  std::array<int64_t, kTabledPowers> rounded;  // RoundToInt of each
};
const TTenPowers& TabledPowers();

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

}  // namespace

double Power(double base, double exponent) {
  fpu::Check(base);
  fpu::Check(exponent);
  if (base == 0.0) return 0.0;
  if (exponent == 0.0) return 1.0;
  const double p = fpu::ToDouble(fpu::Mul(exponent, fpu::Ln(base)));
  return fpu::ToDouble(fpu::Exp(p));
}

namespace {

const TTenPowers& TabledPowers() {
  static const TTenPowers powers = [] {
    TTenPowers p{};
    for (size_t i = 0; i < kTabledPowers; ++i) {
      p.of[i] = Power(10.0, static_cast<double>(i));
      p.rounded[i] = RoundToInt(p.of[i]);
    }
    return p;
  }();
  return powers;
}

}  // namespace

double PowerOfTen(int32_t n) {
  if (n >= 0 && static_cast<size_t>(n) < kTabledPowers)
    return TabledPowers().of[static_cast<size_t>(n)];
  return Power(10.0, n);
}

int32_t IntPower(int32_t base, int32_t exponent) {
  // Unsigned arithmetic: wraps on overflow without undefined behaviour.
  uint32_t result = base == 0 ? 0u : 1u;
  for (int32_t i = 0; i < exponent; ++i) result *= static_cast<uint32_t>(base);
  return static_cast<int32_t>(result);
}

int32_t SignOf(long double x) {
  if (x < 0.0L) return -1;
  if (x > 0.0L) return 1;
  return 0;
}

int32_t MinOf(int32_t a, int32_t b) { return a < b ? a : b; }

namespace {

// RoundToInt, RoundToDecimals with its scale and DecimalsNeeded with the
// powers, for WriteNumberText to take inline.
inline int64_t Rounded(long double x) {
  const long double t = fpu::Trunc(fpu::Add(x, SignOf(x) * kRoundBias));
  if (!(t >= -kTwoTo63 && t < kTwoTo63)) throw EInvalidOp();
  // A whole value below 2^53 through a double: the conversion from 80 bits
  // switches the rounding mode twice.
  if (t > -9007199254740992.0L && t < 9007199254740992.0L)
    return static_cast<int64_t>(static_cast<double>(t));
  return static_cast<int64_t>(t);
}

// t is x scaled, as DecimalsNeededBy may have made it already.
inline double RoundedTo(double scale, double t) {
  t = fpu::ToDouble(fpu::Trunc(fpu::Add(t, SignOf(t) * kRoundBias)));
  return fpu::ToDouble(fpu::Div(t, scale));
}

// scaled gets x scaled by the decimals found, when they are found.
inline int32_t DecimalsNeededBy(const TTenPowers& powers, double x, double& scaled) {
  for (int32_t i = 0; i < kMaxDecimalsNeeded; ++i) {
    scaled = fpu::ToDouble(fpu::Mul(powers.of[static_cast<size_t>(i)], x));
    const double a = std::fabs(scaled);
    // a is a double: so is its whole part.
    const long double f = static_cast<long double>(a) - static_cast<long double>(std::trunc(a));
    if (f < kLowerTolerance || f > kUpperTolerance) return i;
  }
  return kMaxDecimalsNeeded;
}

}  // namespace

int64_t RoundToInt(long double x) { return Rounded(x); }

double RoundToDecimals(int32_t decimals, double x) {
  const double scale = PowerOfTen(decimals);
  return RoundedTo(scale, fpu::ToDouble(fpu::Mul(scale, x)));
}

int32_t DecimalsNeeded(double x) {
  double scaled = 0;
  return DecimalsNeededBy(TabledPowers(), x, scaled);
}

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

bool IsIntegerText(const std::string& text) {
  if (text.empty()) return false;
  if (IsDigitChar(text[0])) return true;
  return text.size() >= 2 && IsDigitChar(text[1]) && (text[0] == '-' || text[0] == '+');
}

int32_t TextToInt(const std::string& text) {
  const std::string t = TrimLeading(text);
  const IntParse whole = ParseInteger(t);
  if (whole.ok) return whole.value;
  if (whole.failPos == 1) return 0;
  const IntParse head = ParseInteger(t.substr(0, whole.failPos - 1));
  return head.ok ? head.value : 0;
}

double TextToFloat(const std::string& text) {
  const std::string t = TrimLeading(text);
  const size_t n = t.size();
  size_t i = 0;
  int32_t sign = 1;
  if (i < n && t[i] == '-') {
    sign = -1;
    ++i;
  } else if (i < n && t[i] == '+') {
    ++i;
  }

  double value = 0.0;
  int32_t k = 1;
  bool inFraction = false;
  bool previousIsDigit = false;
  for (; i < n && k <= kMaxReadFractionDigits; ++i) {
    const char c = t[i];
    if (IsDigitChar(c)) {
      const int32_t digit = c - '0';
      if (!inFraction) {
        value = fpu::ToDouble(fpu::Add(fpu::Mul(10.0L, value), digit));
      } else {
        const long double part = fpu::Div(digit, IntPower(10, k));
        value = fpu::ToDouble(fpu::Add(value, part));
        ++k;
      }
    } else if ((c == ',' || c == '.') && !inFraction) {
      // A lone mark with no digit beside it is passed over.
      if (previousIsDigit || (i + 1 < n && IsDigitChar(t[i + 1]))) inFraction = true;
    } else {
      break;
    }
    previousIsDigit = IsDigitChar(c);
  }
  return fpu::ToDouble(fpu::Mul(sign, value));
}

namespace {

bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\xA0'; }

bool IsLetterByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 0xC0;
}

// Euro, pound, dollar.
bool IsCurrencySign(char c) { return c == '\x80' || c == '\xA3' || c == '$'; }

// The length of the currency sign or word at t[i], or 0.
size_t CurrencyAt(const std::string& t, size_t i) {
  if (i >= t.size()) return 0;
  if (IsCurrencySign(t[i])) return 1;
  static const char* const kWords[] = {"EUR", "USD", "GBP", "SEK", "NOK", "DKK", "KR"};
  for (const char* word : kWords) {
    const size_t n = std::char_traits<char>::length(word);
    if (t.size() - i < n || UpperCaseText(t.substr(i, n)) != word) continue;
    if (i + n < t.size() && IsLetterByte(t[i + n])) continue;
    return n;
  }
  return 0;
}

size_t DigitsAt(const std::string& t, size_t i) {
  size_t n = 0;
  while (i + n < t.size() && IsDigitChar(t[i + n])) ++n;
  return n;
}

// Exactly three digits after a separator at t[i].
bool GroupAt(const std::string& t, size_t i, char separator) {
  return i < t.size() && t[i] == separator && DigitsAt(t, i + 1) == 3;
}

// Nothing after the number that could be another one.
bool OnlyWordsAfter(const std::string& t, size_t i) {
  if (i == t.size()) return true;
  if (!IsBlankByte(t[i]) && t[i] != '\r' && t[i] != '\n' && !IsCurrencySign(t[i])) return false;
  for (; i < t.size(); ++i)
    if (IsDigitChar(t[i])) return false;
  return true;
}

// The digits of a number written with thousands groups at t[i], with "." as
// the decimal mark; empty when the text is not such a number alone.
std::string GroupedNumberAt(const std::string& t, size_t i) {
  const size_t lead = DigitsAt(t, i);
  if (lead < 1 || lead > 3 || t[i] == '0') return {};
  std::string digits = t.substr(i, lead);
  i += lead;
  if (i >= t.size()) return {};
  const char separator = t[i];
  const bool blanks = separator == ' ' || separator == '\xA0';
  if (!blanks && separator != ',' && separator != '.') return {};
  if (!GroupAt(t, i, separator)) return {};
  while (GroupAt(t, i, separator)) {
    digits.append(t, i + 1, 3);
    i += 4;
  }
  // Groups of blanks take either mark; groups of one mark need the other.
  const bool mark = i < t.size() &&
                    (blanks ? t[i] == ',' || t[i] == '.' : t[i] == (separator == ',' ? '.' : ','));
  if (!blanks && !mark) return {};
  if (mark) {
    const size_t fraction = DigitsAt(t, i + 1);
    if (fraction == 0) return {};
    digits += '.';
    digits.append(t, i + 1, fraction);
    i += 1 + fraction;
  }
  return OnlyWordsAfter(t, i) ? digits : std::string();
}

}  // namespace

double PastedNumber(const std::string& text) {
  size_t start = 0;
  while (start < text.size() && IsBlankByte(text[start])) ++start;
  size_t i = start;
  std::string sign;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) sign = text[i++];
  const size_t currency = CurrencyAt(text, i);
  if (currency) {
    i += currency;
    while (i < text.size() && IsBlankByte(text[i])) ++i;
    if (sign.empty() && i < text.size() && (text[i] == '-' || text[i] == '+')) sign = text[i++];
  }
  const std::string grouped = GroupedNumberAt(text, i);
  if (!grouped.empty()) return TextToFloat(sign + grouped);
  // A no-break blank in front is a blank too.
  return TextToFloat(currency ? sign + text.substr(i) : text.substr(start));
}

std::string IntToText(int32_t i) { return std::to_string(i); }

std::string IntToTextWidth(int32_t i, int32_t width) {
  std::string text = IntToText(i);
  const int64_t field = width < 0 ? -static_cast<int64_t>(width) : width;
  const int64_t missing = field - static_cast<int64_t>(text.size());
  if (missing > 0) text.insert(0, FillOf(width >= 0 ? '0' : ' ', missing));
  return text;
}

char* WriteNumberText(int32_t decimals, double value, char* end, int32_t& written) {
  if (decimals > kMaxWrittenDecimals) decimals = kMaxWrittenDecimals;
  if (decimals < -kMaxWrittenDecimals) decimals = -kMaxWrittenDecimals;
  const TTenPowers& powers = TabledPowers();
  int32_t d = decimals;
  // value scaled by d, where finding d made it.
  double scaled = 0;
  bool haveScaled = false;
  if (decimals < 0) {
    const int32_t needed = DecimalsNeededBy(powers, value, scaled);
    d = MinOf(-decimals, needed);
    haveScaled = d == needed && needed < kMaxDecimalsNeeded;
  }
  const double scale = powers.of[static_cast<size_t>(d)];
  const double y = RoundedTo(scale, haveScaled ? scaled : fpu::ToDouble(fpu::Mul(scale, value)));
  if (std::fabs(y) >= 9223372036854775808.0) throw EInvalidOp();
  const double whole = std::trunc(y);
  if (whole < -2147483648.0 || whole > 2147483647.0) throw ERangeError();
  int32_t intPart = static_cast<int32_t>(whole);
  const double frac = fpu::ToDouble(fpu::Sub(y, intPart));

  const int64_t fracScale = powers.rounded[static_cast<size_t>(d) + 1];
  int64_t digits = Rounded(fpu::Mul(static_cast<long double>(fracScale), frac));
  digits = (digits < 0 ? -digits : digits) / 10;

  char* p = end;
  if (d > 0) {
    const char* fraction = WriteDigits(end, static_cast<uint32_t>(digits), d);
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
  written = d;
  return p;
}

std::string FloatToText(int32_t width, int32_t decimals, double value) {
  std::array<char, kNumberTextMax> buffer;
  char* const end = buffer.data() + buffer.size();
  int32_t d = 0;
  const char* begin = WriteNumberText(decimals, value, end, d);
  std::string text(begin, static_cast<size_t>(end - begin));
  const int64_t intField = width < 0 ? -static_cast<int64_t>(width) : width;
  const int64_t field = d > 0 ? intField + d + 1 : intField;
  const int64_t missing = field - static_cast<int64_t>(text.size());
  if (missing > 0) text.insert(0, FillOf(width >= 0 ? ' ' : '0', missing));
  return text;
}

}  // namespace zq

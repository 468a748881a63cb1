// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Extended-precision arithmetic that faults the way the calculator's users
// expect: invalid operation, division by zero and overflow raise; underflow
// is silent. No infinity or NaN ever leaves these functions.
//
// The four operations and the checks are inline: a key's numbers go through
// dozens of them, and a check is one compare on the way; the faults are
// raised out of line.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zq::fpu {

// EInvalidOp for a NaN, EOverflow for an infinity.
[[noreturn, gnu::cold, gnu::noinline]] void RaiseNotFinite(long double x);
[[noreturn, gnu::cold, gnu::noinline]] void RaiseOverflow();
// EInvalidOp for 0 / 0, EZeroDivide for x / 0.
[[noreturn, gnu::cold, gnu::noinline]] void RaiseDivByZero(long double a);

// Raises EInvalidOp for a NaN and EOverflow for an infinity.
inline long double Check(long double x) {
  // False for a NaN as for an infinity.
  if (!(std::fabs(x) <= LDBL_MAX)) [[unlikely]]
    RaiseNotFinite(x);
  return x;
}

// Rounds to a double; EOverflow when the double range is exceeded.
inline double ToDouble(long double x) {
  Check(x);
  const double d = static_cast<double>(x);
  if (!(std::fabs(d) <= DBL_MAX)) [[unlikely]]
    RaiseOverflow();
  return d;
}

inline long double Add(long double a, long double b) {
  Check(a);
  Check(b);
  return Check(a + b);
}
inline long double Sub(long double a, long double b) {
  Check(a);
  Check(b);
  return Check(a - b);
}
inline long double Mul(long double a, long double b) {
  Check(a);
  Check(b);
  return Check(a * b);
}
// EZeroDivide for x / 0 with x nonzero, EInvalidOp for 0 / 0.
inline long double Div(long double a, long double b) {
  Check(a);
  Check(b);
  if (b == 0.0L) [[unlikely]]
    RaiseDivByZero(a);
  return Check(a / b);
}
// truncl, exactly, without the two switches of the rounding mode that
// truncl makes: the fraction's bits of the 80-bit value are cleared.
inline long double Trunc(long double x) {
  static_assert(LDBL_MANT_DIG == 64, "the x87 80-bit format");
  uint64_t mantissa = 0;  // its top bit is the integer bit
  uint16_t signExponent = 0;
  std::memcpy(&mantissa, &x, sizeof mantissa);
  std::memcpy(&signExponent, reinterpret_cast<const char*>(&x) + sizeof mantissa,
              sizeof signExponent);
  const int exponent = (signExponent & 0x7FFF) - 16383;
  if (exponent >= 63) return x;  // whole already, or not finite
  if (exponent < 0) return std::signbit(x) ? -0.0L : 0.0L;
  mantissa &= ~uint64_t{0} << (63 - exponent);
  long double whole = x;
  std::memcpy(&whole, &mantissa, sizeof mantissa);
  return whole;
}

// EInvalidOp below 0, EZeroDivide at 0.
long double Ln(long double x);
long double Exp(long double x);
// EInvalidOp below 0 (negative zero gives negative zero).
long double Sqrt(long double x);

}  // namespace zq::fpu

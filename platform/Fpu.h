// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Extended-precision arithmetic that faults the way the calculator's users
// expect: invalid operation, division by zero and overflow raise; underflow
// is silent. No infinity or NaN ever leaves these functions.
#include <cmath>

namespace zq::fpu {

// Raises EInvalidOp for a NaN and EOverflow for an infinity.
long double Check(long double x);

// Rounds to a double; EOverflow when the double range is exceeded.
double ToDouble(long double x);

long double Add(long double a, long double b);
long double Sub(long double a, long double b);
long double Mul(long double a, long double b);
// EZeroDivide for x / 0 with x nonzero, EInvalidOp for 0 / 0.
long double Div(long double a, long double b);
// EInvalidOp below 0, EZeroDivide at 0.
long double Ln(long double x);
long double Exp(long double x);
// EInvalidOp below 0 (negative zero gives negative zero).
long double Sqrt(long double x);

}  // namespace zq::fpu

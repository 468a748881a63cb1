// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Fpu.h"

#include <cfloat>

#include "platform/Errors.h"

namespace zq::fpu {

long double Check(long double x) {
  if (std::isnan(x)) throw EInvalidOp();
  if (std::isinf(x)) throw EOverflow();
  return x;
}

double ToDouble(long double x) {
  Check(x);
  const double d = static_cast<double>(x);
  if (std::isinf(d)) throw EOverflow();
  return d;
}

long double Add(long double a, long double b) { return Check(Check(a) + Check(b)); }
long double Sub(long double a, long double b) { return Check(Check(a) - Check(b)); }
long double Mul(long double a, long double b) { return Check(Check(a) * Check(b)); }

long double Div(long double a, long double b) {
  Check(a);
  Check(b);
  if (b == 0.0L) {
    if (a == 0.0L) throw EInvalidOp();
    throw EZeroDivide();
  }
  return Check(a / b);
}

long double Ln(long double x) {
  Check(x);
  if (x < 0.0L) throw EInvalidOp();
  if (x == 0.0L) throw EZeroDivide();
  return Check(logl(x));
}

long double Exp(long double x) { return Check(expl(Check(x))); }

long double Sqrt(long double x) {
  Check(x);
  if (x < 0.0L) throw EInvalidOp();
  return Check(sqrtl(x));
}

}  // namespace zq::fpu

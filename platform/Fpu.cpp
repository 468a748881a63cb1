// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Fpu.h"

#include "platform/Errors.h"

namespace zq::fpu {

// Holds the out-of-line faults of the checked arithmetic, and functions that check their argument
// before the library call and its result after.
void RaiseNotFinite(long double x) {
  if (std::isnan(x)) throw EInvalidOp();
  throw EOverflow();
}

void RaiseOverflow() { throw EOverflow(); }

void RaiseDivByZero(long double a) {
  if (a == 0.0L) throw EInvalidOp();
  throw EZeroDivide();
}

long double Ln(long double x) {
  Check(x);
  if (x < 0.0L) throw EInvalidOp();
  // Caught here because logl gives minus infinity at zero, which Check would raise as EOverflow.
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

// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The extended arithmetic's own truncation is truncl, bit for bit, over
// every exponent and both signs, in every rounding mode.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "platform/Fpu.h"

namespace zq {
namespace {

// The 80 bits that make the value.
bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// Builds an 80-bit extended value from its parts: the 64-bit mantissa in the low eight bytes, then
// sign and exponent in the next two. This relies on the x86 memory layout.
long double FromBits(uint64_t mantissa, uint16_t signExponent) {
  long double x = 0;
  std::memcpy(&x, &mantissa, sizeof mantissa);
  std::memcpy(reinterpret_cast<char*>(&x) + sizeof mantissa, &signExponent, sizeof signExponent);
  return x;
}

// Bits are compared because == can't tell -0 from 0, and -0.5 must become -0. For NaN it is enough
// that the result is NaN too.
void ExpectTruncl(long double x) {
  const long double expected = truncl(x);
  const long double got = fpu::Trunc(x);
  if (std::isnan(x)) {
    EXPECT_TRUE(std::isnan(got));
    return;
  }
  EXPECT_TRUE(SameBits(expected, got)) << static_cast<double>(x);
}

TEST(FpuTrunc, IsTruncl) {
  // Several values sit where a shortcut would break: 0.999999999999999999L would round to 1 as a
  // double, 9007199254740993 needs more than a double's 53 bits, and from 2^63 on a signed 64-bit
  // integer overflows.
  const long double kValues[] = {
      0.0L,
      -0.0L,
      0.5L,
      -0.5L,
      0.999999999999999999L,
      1.0L,
      -1.0L,
      1.5L,
      -2.5L,
      123.456L,
      -123.456L,
      4503599627370495.5L,
      9007199254740993.0L,
      9223372036854775807.0L,
      9223372036854775808.0L,
      -9223372036854775808.5L,
      18446744073709551615.0L,
      1e30L,
      std::numeric_limits<long double>::denorm_min(),
      std::numeric_limits<long double>::min(),
      std::numeric_limits<long double>::max(),
      std::numeric_limits<long double>::lowest(),
      std::numeric_limits<long double>::infinity(),
      -std::numeric_limits<long double>::infinity(),
      std::numeric_limits<long double>::quiet_NaN(),
  };
  for (const long double x : kValues) ExpectTruncl(x);

  // Random normal values around the binary point, where the fraction's
  // bits are cut, and beyond it.
  std::mt19937_64 random(63);
  for (int i = 0; i < 200000; ++i) {
    // The top mantissa bit is stored explicitly in this format and must be set for a normal
    // number.
    const uint64_t mantissa = random() | (uint64_t{1} << 63);
    // Gives -10 to 79. Below 0 the value truncates to zero, and from 63 on all mantissa bits are
    // whole, so nothing is cut.
    const int exponent = static_cast<int>(random() % 90) - 10;
    const uint16_t sign = random() % 2 ? 0x8000 : 0;
    ExpectTruncl(FromBits(mantissa, static_cast<uint16_t>(sign | (16383 + exponent))));
  }
}

TEST(FpuTrunc, TheRoundingModeDoesNotMatter) {
  const int kModes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
  const int before = std::fegetround();
  for (const int mode : kModes) {
    std::fesetround(mode);
    for (const long double x : {2.5L, -2.5L, 0.7L, -0.7L, 1e10L + 0.5L, -3.999999L}) {
      // Worked out from the magnitude, without truncl: -2.5 gives -floor(2.5) = -2.
      long double expected = x < 0 ? -std::floor(-x) : std::floor(x);
      // Fixes the sign of a zero result for the bitwise comparison: -0.7 must give -0.
      if (expected == 0) expected = std::copysign(0.0L, x);
      EXPECT_TRUE(SameBits(expected, fpu::Trunc(x))) << mode << " " << static_cast<double>(x);
    }
  }
  // The mode outlasts the test, so later tests would otherwise calculate with the last one set.
  std::fesetround(before);
}

}  // namespace
}  // namespace zq

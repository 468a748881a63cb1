// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The tape's own number writer gives the text, or the fault, of the number
// functions it stands for: for the amounts people type and their sums, for
// the edges of the rounding and the integer range, and for doubles of every
// magnitude.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "calc/TapeLine.h"
#include "lib/NumText.h"
#include "platform/Errors.h"

namespace zq {
namespace {

// A text, or the fault's message.
template <class TWrite>
std::string Outcome(TWrite&& write) {
  try {
    return write();
  } catch (const EFault& e) {
    return std::string("fault: ") + e.what();
  }
}

std::string Expected(int32_t decimals, double x) {
  return Outcome([&] {
    std::string number = FloatToText(10, decimals < 0 ? DecimalsNeeded(x) : decimals, x);
    if (number.size() < 10) number.insert(0, 10 - number.size(), ' ');
    return number;
  });
}

const int32_t kDecimals[] = {-1, 0, 1, 2, 3, 5, 8, 9, 15};

void ExpectSame(double x) {
  for (const int32_t d : kDecimals) {
    SCOPED_TRACE(testing::Message() << "decimals " << d << ", x " << x);
    const std::string expected = Expected(d, x);
    ASSERT_EQ(expected, Outcome([&] { return TapeNumber(d, x); }));
    const bool fault = expected.starts_with("fault: ");
    ASSERT_EQ(fault ? expected : FormatTapeLine("+", expected),
              Outcome([&] { return TapeNumberLine("+", d, x); }));
  }
}

TEST(TapeNumber, EdgesOfRoundingAndRange) {
  const double kValues[] = {
      0,
      -0.0,
      0.5,
      -0.5,
      1.005,
      2.675,
      -0.005,
      -0.004,
      -0.995,
      8714.995,
      1234.5675,
      // A hair short of a half still rounds away from zero; a bit more short does not.
      2.49999999995,
      -2.49999999995,
      1.2349999999995,
      2.4999999995,
      0.12349999999995,
      1.0 / 3,
      -1.0 / 3,
      2.0 / 3,
      0.1 + 0.2,
      1e-7,
      1e-8,
      4.9999999e-9,
      1e-9,
      5e-9,
      -5e-9,
      std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::min(),
      99999999.999999,
      2147483647,
      2147483647.4,
      2147483647.5,
      2147483647.999,
      2147483648.0,
      -2147483648.0,
      -2147483648.4,
      -2147483648.6,
      -2147483648.999,
      21474836.47,
      5e18,
      9223372036854775807.0,
      9223372036854775808.0,
      1e19,
      -1e19,
      1e301,
      1.7e308,
      -1.7e308,
      std::numeric_limits<double>::max(),
      std::numeric_limits<double>::lowest(),
  };
  for (const double x : kValues) ExpectSame(x);
}

TEST(TapeNumber, AmountsAndTheirSums) {
  // Amounts as typed, with up to three decimals, and the running sums,
  // products and quotients the engine writes.
  std::mt19937_64 random(19);
  double sum = 0, product = 1;
  for (int i = 0; i < 5000; ++i) {
    const int places = static_cast<int>(random() % 4);
    const double amount =
        static_cast<double>(random() % 10000000) / std::pow(10.0, places) * (random() % 5 ? 1 : -1);
    sum += amount;
    product = std::fabs(product) > 1e12 || product == 0 ? amount : product * amount / 7.0;
    ExpectSame(amount);
    ExpectSame(sum);
    ExpectSame(product);
  }
}

TEST(TapeNumber, DoublesOfEveryMagnitude) {
  // Random bits: every exponent, both signs; NaN and infinity never reach a
  // tape number.
  std::mt19937_64 random(20);
  int tried = 0;
  while (tried < 5000) {
    const uint64_t bits = random();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    if (!std::isfinite(x)) continue;
    ++tried;
    ExpectSame(x);
    // And near the range people use.
    int exponent = 0;
    const double mantissa = std::frexp(x, &exponent);
    ExpectSame(std::ldexp(mantissa, static_cast<int>(random() % 64) - 30));
  }
}

}  // namespace
}  // namespace zq

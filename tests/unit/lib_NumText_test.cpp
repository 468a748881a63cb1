// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib/NumText.h"
#include "platform/Errors.h"

namespace zq {
namespace {

// Holds the number and text conversions to exact results, down to the last bit of a double.
// Expected doubles are written as text, read by Parse and compared through Bits, so 0 and -0 count
// as different. The small errors of Power show again in what RoundToDecimals returns, and
// PastedNumber is held to the digits TextToFloat gives, so a change in one function can shift the
// expected values of another. Faults come as EOverflow, EInvalidOp or ERangeError, while malformed
// text gives 0 or the value of the part read.
uint64_t Bits(double x) { return std::bit_cast<uint64_t>(x); }

// Expected doubles are written as their shortest round-trip decimals.
double Parse(const char* text) { return std::strtod(text, nullptr); }

// Comparing bits tells -0 from 0, which == would not. On failure the arguments are evaluated again
// for the message, so they should have no side effects.
#define EXPECT_SAME_DOUBLE(expected, actual) \
  EXPECT_EQ(Bits(expected), Bits(actual)) << "expected " << (expected) << " got " << (actual)

TEST(NumTextPower, PowersOfTenCarryTheirInexactness) {
  static const char* const kTable[] = {
      "1",
      "10.000000000000002",
      "100.00000000000004",
      "999.9999999999998",
      "10000.00000000001",
      "100000.00000000001",
      "999999.9999999995",
      "10000000.000000006",
      "100000000.00000018",
      "999999999.9999993",
      "10000000000.000004",
      "100000000000.00015",
      "999999999999.999",
      "10000000000000.002",
      "100000000000000.12",
      "999999999999998.9",
  };
  for (int n = 0; n < 16; ++n) {
    SCOPED_TRACE(n);
    EXPECT_SAME_DOUBLE(Parse(kTable[n]), Power(10, n));
  }
}

TEST(NumTextPower, ZeroBaseAndZeroExponent) {
  struct Row {
    double base, exponent, expected;
  };
  // A zero base gives 0 whatever the exponent, so 0 to the 0 and 0 to the -3 are 0 and no fault.
  static const Row kRows[] = {
      {0, 0, 0}, {0, 5, 0}, {0, -3, 0}, {7, 0, 1}, {0.5, 0, 1},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.base);
    EXPECT_SAME_DOUBLE(r.expected, Power(r.base, r.exponent));
  }
}

TEST(NumTextPower, Faults) {
  EXPECT_THROW(Power(-2, 3), EInvalidOp);
  EXPECT_THROW(Power(-10, 0.5), EInvalidOp);
  EXPECT_THROW(Power(10, 400), EOverflow);
  // Underflow is silent.
  EXPECT_EQ(0.0, Power(10, -400));
}

TEST(NumTextIntPower, WrapsAndStartsAtZeroForZeroBase) {
  struct Row {
    int32_t base, exponent, expected;
  };
  // The product keeps its low 32 bits: 10 to the 10 is 10000000000, and less twice 4294967296 that
  // leaves 1410065408. A negative exponent gives 1, as exponent 0 does.
  static const Row kRows[] = {
      {0, 0, 0},   {0, 3, 0},           {10, 0, 1},           {10, -3, 1},
      {10, 1, 10}, {10, 9, 1000000000}, {10, 10, 1410065408}, {2, 31, INT32_MIN},
      {-2, 3, -8}, {-1, 0, 1},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(testing::Message() << r.base << "^" << r.exponent);
    EXPECT_EQ(r.expected, IntPower(r.base, r.exponent));
  }
}

TEST(NumTextSmall, SignOfAndMinOf) {
  // This value is far below the smallest double and needs a wider long double; narrowed to double
  // it would become -0 and its sign 0.
  EXPECT_EQ(-1, SignOf(-1e-4000L));
  EXPECT_EQ(1, SignOf(3.0L));
  EXPECT_EQ(0, SignOf(0.0L));
  EXPECT_EQ(0, SignOf(-0.0L));
  EXPECT_EQ(-3, MinOf(-3, 2));
  EXPECT_EQ(2, MinOf(5, 2));
  EXPECT_EQ(4, MinOf(4, 4));
  EXPECT_EQ('.', DecimalSeparator);
}

TEST(NumTextRoundToInt, HalvesAwayFromZero) {
  struct Row {
    long double x;
    int64_t expected;
  };
  // The half has a little slack: 2.499999999995 is 5e-12 short of 2.5 and goes up, 2.4999999999 is
  // 1e-10 short and goes down. The last row needs 63 bits of precision, so the value must not pass
  // through a double.
  static const Row kRows[] = {
      {2.5L, 3},
      {-2.5L, -3},
      {2.499999999995L, 3},
      {-2.499999999995L, -3},
      {2.4999999999L, 2},
      {-2.4999999999L, -2},
      {0.0L, 0},
      {4611686018427387904.0L, 4611686018427387904LL},
      {-9223372036854775807.0L, -9223372036854775807LL},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(static_cast<double>(r.x));
    EXPECT_EQ(r.expected, RoundToInt(r.x));
  }
}

TEST(NumTextRoundToInt, OutOfRangeIsInvalidOp) {
  // The first bound is one past the largest int64_t. The second would fit an int64_t, yet it is a
  // fault too, so the accepted range is symmetric around 0.
  static const long double kRows[] = {9223372036854775808.0L, -9223372036854775808.0L, 1e30L,
                                      -1e30L};
  for (long double x : kRows) {
    SCOPED_TRACE(static_cast<double>(x));
    EXPECT_THROW(RoundToInt(x), EInvalidOp);
  }
}

TEST(NumTextRoundToDecimals, ResultsCarryInexactPowers) {
  struct Row {
    int32_t decimals;
    double x;
    const char* expected;
  };
  // Negative decimals round to the left of the point. For -1 and 15 the tens round to 2, and 2
  // times Power(10, 1), 10.000000000000002, gives 20.000000000000004. For 2 and 8714.995, 871500
  // over slightly more than 100 gives just under 8715.
  static const Row kRows[] = {
      {2, 8714.995, "8714.999999999996"},
      {1, 0.1, "0.09999999999999998"},
      {0, 2.5, "3"},
      {0, -2.5, "-3"},
      {0, 2.4, "2"},
      {-1, 15, "20.000000000000004"},
      {-2, -150, "-200.0000000000001"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(testing::Message() << r.decimals << ", " << r.x);
    EXPECT_SAME_DOUBLE(Parse(r.expected), RoundToDecimals(r.decimals, r.x));
  }
  EXPECT_THROW(RoundToDecimals(8, 1e301), EOverflow);
}

TEST(NumTextDecimalsNeeded, Examples) {
  struct Row {
    double x;
    int32_t expected;
  };
  // Near counts as reached: 0.00000001 and 0.99999995 are 1e-8 and 5e-8 from a whole number and
  // need 0 places, while 0.00000015 is farther off and needs 8. The answer is no count of written
  // digits: 12345.6789 gives 11.
  static const Row kRows[] = {
      {0, 0},
      {2, 0},
      {0.1, 1},
      {0.1 + 0.2, 1},
      {123.456, 3},
      {0.00000015, 8},
      {0.00000001, 0},
      {0.99999995, 0},
      {1.0 / 3, 15},
      {12345.6789, 11},
      {1.7320508075688772, 15},
      {2.6666666666666665, 14},
      {-123.456, 3},
      {1e300, 0},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.x);
    EXPECT_EQ(r.expected, DecimalsNeeded(r.x));
  }
}

TEST(NumTextIsIntegerText, LooksAtTwoCharactersAtMost) {
  struct Row {
    const char* text;
    bool expected;
  };
  static const Row kRows[] = {
      {"12abc", true}, {"-5x", true}, {"+7", true}, {"0", true},    {" 5", false},
      {"+", false},    {"", false},   {"-", false}, {"--5", false}, {"a1", false},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(r.expected, IsIntegerText(r.text));
  }
}

// Leading blanks and tabs are skipped, then a sign or a hex prefix may come, and digits are read
// up to the first character that does not fit. A sign before a hex prefix is not accepted, so -$10
// gives 0.
TEST(NumTextTextToInt, Examples) {
  struct Row {
    const char* text;
    int32_t expected;
  };
  // The limit goes by value, not by length, so leading zeros are free. 2147483648 stops before its
  // last digit and gives 214748364, whereas -2147483648 fits. Hex digits fill the 32 bits as a
  // pattern: $FFFFFFFF is -1, and a ninth significant digit is left out.
  static const Row kRows[] = {
      {"  42", 42},
      {"-12a", -12},
      {"12 34", 12},
      {"$1F", 31},
      {"0x10", 16},
      {"x10", 16},
      {"X10", 16},
      {"0X1f", 31},
      {"$fF", 255},
      {"abc", 0},
      {"-", 0},
      {"--5", 0},
      {"+7", 7},
      {"\t 9", 9},
      {"", 0},
      {"$", 0},
      {"0x", 0},
      {"-$10", 0},
      {"$1G", 1},
      {"007", 7},
      // Beyond 32 bits the parse stops at the digit that leaves the range.
      {"99999999999", 999999999},
      {"2147483647", 2147483647},
      {"2147483648", 214748364},
      {"2147483649", 214748364},
      {"-2147483648", INT32_MIN},
      {"-2147483649", -214748364},
      {"0000000000002147483647", 2147483647},
      {"$FFFFFFFF", -1},
      {"$7FFFFFFF", INT32_MAX},
      {"$80000000", INT32_MIN},
      {"$123456789", 0x12345678},
      {"$00000000FF", 255},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(r.expected, TextToInt(r.text));
  }
}

TEST(NumTextTextToFloat, Examples) {
  struct Row {
    const char* text;
    const char* expected;
  };
  static const Row kRows[] = {
      {"  -12,5x", "-12.5"},
      {"12.5", "12.5"},
      {"1,234.56", "1.234"},
      {".5", "0.5"},
      {"-.5", "-0.5"},
      {"5.", "5"},
      {"1..5", "1"},
      {".,5", "0.5"},
      {".", "0"},
      {"-", "-0"},
      {"- 5", "-0"},
      {"0.123456789123", "0.12345678900000001"},
      {"12a3", "12"},
      {"abc", "0"},
      {"", "0"},
      {"3.14159", "3.1415900000000003"},
      {"99.99", "99.99000000000001"},
      {"0.1", "0.1"},
      {"2.675", "2.675"},
      {"1234.5675", "1234.5675"},
      {"+5", "5"},
      {"\t 7", "7"},
      {"1e5", "1"},
      {"+-5", "0"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.text);
    EXPECT_SAME_DOUBLE(Parse(r.expected), TextToFloat(r.text));
  }
}

TEST(NumTextTextToFloat, TenthFractionDigitIsIgnored) {
  EXPECT_SAME_DOUBLE(TextToFloat("0.123456789"), TextToFloat("0.1234567899"));
  EXPECT_SAME_DOUBLE(TextToFloat("1.123456789"), TextToFloat("1.123456789999x"));
}

TEST(NumTextTextToFloat, IntegerDigitsOverflowOnlyPastTheDoubleRange) {
  EXPECT_THROW(TextToFloat(std::string(1000, '9')), EOverflow);
  EXPECT_THROW(TextToFloat("-" + std::string(309, '9')), EOverflow);
  EXPECT_NEAR(1.0, TextToFloat("1" + std::string(308, '0')) / 1e308, 1e-13);
  EXPECT_TRUE(std::isfinite(TextToFloat(std::string(308, '9'))));
  EXPECT_EQ(1.0, TextToFloat(std::string(1000, '0') + "1"));
  // Fraction digits beyond the limit are not even looked at.
  EXPECT_SAME_DOUBLE(TextToFloat("0.123456789"),
                     TextToFloat("0.123456789" + std::string(1000, '9')));
}

// Texts in 1252: \240 (\xA0) is the no-break blank, \200 (\x80) the euro
// sign, \xA3 the pound sign. The narrow no-break blank arrives as a blank.
TEST(NumTextPastedNumber, ThousandsGroupsAndCurrencies) {
  struct Row {
    // An octal escape ends after three digits, so \200 may stand right before 12. A hex escape
    // takes in as many hex digits as follow, which is why the pound sign and its 5 are separate
    // literals.
    const char* text;
    const char* expected;
  };
  // Thousands groups need one kind of separator and exactly three digits after a first group of
  // one to three that is not 0. Groups split by comma or point also need the other sign for the
  // decimals, so 1,234.50 is grouped but 1.234.567 is not. When this fails the plain reading
  // holds: 1 2345 gives 1 and 1,234 gives 1.234.
  static const Row kRows[] = {
      // One number with thousands groups.
      {"1 234,50", "1234.5"},
      {"1 234.50", "1234.5"},
      {"1\240234,50", "1234.5"},
      {"12 345 678", "12345678"},
      {"1,234.50", "1234.5"},
      {"1.234,50", "1234.5"},
      {"1,234,567.891", "1234567.891"},
      {"  1 000", "1000"},
      {"1 234,50\r\n", "1234.5"},  // a spreadsheet's cell
      {"-1 234,50", "-1234.5"},
      {"-1.234,50", "-1234.5"},
      {"+1 234", "1234"},
      {"2 147 483 648", "2147483648"},
      // A currency sign or word before or after it.
      {"\20012,50", "12.5"},
      {"\x80 1 234,50", "1234.5"},
      {"1 234,50 \x80", "1234.5"},
      {"1 234,50\x80", "1234.5"},
      {"$1,234.50", "1234.5"},
      {"-$1,234.50", "-1234.5"},
      {"$-1,234.50", "-1234.5"},
      {"\xA3"
       "5",
       "5"},
      {"EUR 1 234,50", "1234.5"},
      {"eur 12,50", "12.5"},
      {"1 234,50 EUR", "1234.5"},
      {"kr 1 234", "1234"},
      {"1 234,50 kr", "1234.5"},
      {"12,50 kr", "12.5"},
      {"1 234,50 euroa", "1234.5"},
      {"\240\24012,50", "12.5"},  // no-break blanks in front
      {"\240-3,25", "-3.25"},
      {"\x80", "0"},
      {"EUR", "0"},
      {"\2001,234", "1.234"},  // passed over; the rest as a number alone
      // No sure reading: as a number alone is read.
      {"1,234", "1.234"},
      {"1.234.567", "1.234"},
      {"1e3", "1"},
      {"1 234,50 5 678,00", "1"},  // two numbers
      {"1 234 5", "1"},
      {"12 34", "12"},
      {"1 2345", "1"},
      {"1234 567", "1234"},
      {"1 234 567", "1234567"},
      {"0 123", "0"},
      {"1 234,", "1"},
      {"1,234.", "1.234"},
      {"1 234,5.6", "1"},
      {"1,23.4", "1.23"},
      {"1 234abc", "1"},
      {"1 234\240567", "1"},  // one kind of blank in one number
      {"Summa 1 234", "0"},
      {"EURO 5", "0"},
      {"-3,25", "-3.25"},
      {"- 5", "-0"},
      {"+-5", "0"},
      {"abc", "0"},
      {"", "0"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.text);
    EXPECT_SAME_DOUBLE(Parse(r.expected), PastedNumber(r.text));
  }
  // The digits are read as TextToFloat reads them, nine decimals at most.
  EXPECT_SAME_DOUBLE(TextToFloat("1234.123456789"), PastedNumber("1 234,123456789123"));
  EXPECT_SAME_DOUBLE(TextToFloat("99.99"), PastedNumber("\20099,99"));
}

TEST(NumTextIntToText, Digits) {
  EXPECT_EQ("0", IntToText(0));
  EXPECT_EQ("-5", IntToText(-5));
  EXPECT_EQ("2147483647", IntToText(INT32_MAX));
  EXPECT_EQ("-2147483648", IntToText(INT32_MIN));
}

TEST(NumTextIntToTextWidth, Examples) {
  struct Row {
    int32_t i, width;
    const char* expected;
  };
  // The sign of width picks the fill: zeros for a positive width, blanks for a negative one. The
  // fill goes before the minus, so -5 in 3 gives 0-5, and a longer number is not cut.
  static const Row kRows[] = {
      {5, 3, "005"},     {5, -3, "  5"},       {-5, 3, "0-5"},
      {1234, 2, "1234"}, {7, 0, "7"},          {0, 1, "0"},
      {0, 4, "0000"},    {-1234, -4, "-1234"}, {INT32_MIN, 12, "0-2147483648"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(testing::Message() << r.i << ", " << r.width);
    EXPECT_EQ(r.expected, IntToTextWidth(r.i, r.width));
  }
}

TEST(NumTextFloatToText, WorkedExamples) {
  struct Row {
    int32_t width, decimals;
    double value;
    const char* expected;
  };
  // Width applies to the integer part, sign included, so 3.14 in 10 gets nine blanks in front. A
  // negative width fills with zeros here, the reverse of IntToTextWidth. Positive decimals are
  // fixed in number, negative ones drop trailing zeros, and both stop at 8. The minus goes when
  // the rounded value is 0, as for -0.004 with 2 decimals.
  static const Row kRows[] = {
      {10, 2, 3.14159, "         3.14"},
      {1, -15, 0.1, "0.1"},
      {0, 0, 2.5, "3"},
      {0, 0, -2.5, "-3"},
      {0, 2, -0.005, "-0.01"},
      {0, 2, -0.004, "0.00"},
      {0, 2, -0.995, "-1.00"},
      {0, 2, 8714.995, "8715.00"},
      {0, 3, 1234.5675, "1234.567"},
      {0, 2, 1.005, "1.01"},
      {0, 2, 2.675, "2.68"},
      {5, -8, 1.0 / 3, "    0.33333333"},
      {-6, 2, 3.5, "000003.50"},
      {-6, 2, -3.5, "0000-3.50"},
      {0, 9, 1, "1.00000000"},
      {0, -9, 1, "1"},
      {3, 1, -0.05, " -0.1"},
      {3, 1, -0.04, "  0.0"},
      // Limits and edges.
      {0, 2, 2147483647, "2147483647.00"},
      {0, 8, 2147483647, "2147483647.00000000"},
      {0, 0, -2147483648.0, "-2147483648"},
      {0, 15, 1.0 / 3, "0.33333333"},
      {0, -8, 1.0 / 3, "0.33333333"},
      {0, -15, 1.0 / 3, "0.33333333"},
      {2, 0, 12345, "12345"},
      {2, 2, -12345.5, "-12345.50"},
      {-3, 0, -0.4, "000"},
      {0, 0, -0.0, "0"},
      {0, -2, 0.5, "0.5"},
      {0, -8, 123.456, "123.456"},
      {4, -3, 7, "   7"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(testing::Message() << r.width << ", " << r.decimals << ", " << r.value);
    EXPECT_EQ(r.expected, FloatToText(r.width, r.decimals, r.value));
  }
}

TEST(NumTextFloatToText, NegativeZeroFromTextIsWrittenUnsigned) {
  const double z = TextToFloat("- 5");
  EXPECT_TRUE(std::signbit(z));
  EXPECT_EQ("0", FloatToText(0, 0, z));
}

TEST(NumTextFloatToText, ValuesThatCannotBeShownFail) {
  // The carry of a fraction that rounds up must not leave the integer range either.
  ASSERT_LT(RoundToDecimals(2, 2147483647.999), 2147483648.0);
  // Both rounded values stay just inside the range, because Power(10, 2) lies a little above 100.
  // A check on the rounded value alone would miss these two inputs, whose fractions carry into
  // 2147483648 and -2147483649.
  ASSERT_GT(RoundToDecimals(2, -2147483648.999), -2147483649.0);

  enum class Fault { Overflow, InvalidOp, Range };
  struct Row {
    int32_t width, decimals;
    double value;
    Fault fault;
  };
  // Scaling by the decimals comes first: 1.7e308 times 100 overflows. With 0 decimals the same
  // value reaches the conversion to int64_t and is an invalid operation, as is 2 to the 63. What
  // fits int64_t but not int32_t after rounding is a range error: 5e18, or 2147483647.5, which
  // rounds to 2147483648.
  static const Row kRows[] = {
      {0, 8, 1e301, Fault::Overflow},       {0, 2, 1.7e308, Fault::Overflow},
      {0, 0, 1e19, Fault::InvalidOp},       {0, 0, -1e19, Fault::InvalidOp},
      {0, 0, 1.7e308, Fault::InvalidOp},    {0, 0, 9223372036854775808.0, Fault::InvalidOp},
      {0, 0, 5e18, Fault::Range},           {0, 0, 2147483647.5, Fault::Range},
      {0, 0, -2147483648.6, Fault::Range},  {0, 2, 2147483648.0, Fault::Range},
      {0, 2, 2147483647.999, Fault::Range}, {0, 2, -2147483648.999, Fault::Range},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(testing::Message() << r.width << ", " << r.decimals << ", " << r.value);
    switch (r.fault) {
      case Fault::Overflow:
        EXPECT_THROW(FloatToText(r.width, r.decimals, r.value), EOverflow);
        break;
      case Fault::InvalidOp:
        EXPECT_THROW(FloatToText(r.width, r.decimals, r.value), EInvalidOp);
        break;
      case Fault::Range:
        EXPECT_THROW(FloatToText(r.width, r.decimals, r.value), ERangeError);
        break;
    }
  }
}

TEST(NumTextFloatToText, FaultMessages) {
  // Catching the base type EFault lets one handler serve the three faults. The text returned when
  // nothing is thrown equals none of the expected messages, so a missing fault fails the
  // comparison.
  auto messageOf = [](double value, int32_t decimals) -> std::string {
    try {
      FloatToText(0, decimals, value);
    } catch (const EFault& e) {
      return e.what();
    }
    return "no fault";
  };
  EXPECT_EQ("Floating point overflow", messageOf(1e301, 8));
  EXPECT_EQ("Invalid floating point operation", messageOf(1e19, 0));
  EXPECT_EQ("Range check error", messageOf(2147483647.5, 0));
}

}  // namespace
}  // namespace zq

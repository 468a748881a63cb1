// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Numbers and their texts. Intermediates are x87 extended (long double);
// values are rounded to double exactly where the written digits depend on it.
// Faults raise the exceptions of platform/Errors.h; no infinity or NaN comes
// out of any of these.
#include <cstddef>
#include <cstdint>
#include <string>

namespace zq {

// The decimal mark FloatToText writes; nothing assigns another value.
extern char DecimalSeparator;

double Power(double base, double exponent);
// Power(10, n), the same double, looked up where a number's text needs it.
double PowerOfTen(int32_t n);
int32_t IntPower(int32_t base, int32_t exponent);
int32_t SignOf(long double x);
int32_t MinOf(int32_t a, int32_t b);
int64_t RoundToInt(long double x);
double RoundToDecimals(int32_t decimals, double x);
int32_t DecimalsNeeded(double x);
bool IsDigitChar(char c);
bool IsIntegerText(const std::string& text);
int32_t TextToInt(const std::string& text);
double TextToFloat(const std::string& text);
// A pasted text's number, read as people write it. One number with thousands
// groups (a blank or a no-break blank between groups of three digits, or ","
// and "." both, the last one the decimal mark) is that number; a currency sign
// or word before it or after it is passed over. Any other text is read as
// TextToFloat reads it, so where no reading is sure the paste is as before.
double PastedNumber(const std::string& text);
std::string IntToText(int32_t i);
std::string IntToTextWidth(int32_t i, int32_t width);
// The most decimals FloatToText writes; decimals below 0 ask for as many as
// the value needs, up to -decimals.
inline constexpr int32_t kMaxWrittenDecimals = 8;
std::string FloatToText(int32_t width, int32_t decimals, double value);
// FloatToText's number without the blanks of its field, written to end
// past at least kNumberTextMax characters: where it begins; written gets
// the decimals it has.
inline constexpr size_t kNumberTextMax = 24;
char* WriteNumberText(int32_t decimals, double value, char* end, int32_t& written);

}  // namespace zq

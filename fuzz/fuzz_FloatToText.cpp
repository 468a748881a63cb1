// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Writing a number gives a padded text with the decimals asked for, or one of
// the three faults of a value that cannot be shown; never an infinity or NaN.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/NumText.h"
#include "platform/Errors.h"

namespace {

bool HasNonNumberWord(const std::string& text) {
  std::string lower = text;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower.find("inf") != std::string::npos || lower.find("nan") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  const int32_t width = static_cast<int8_t>(data[0]);
  const int32_t decimals = static_cast<int8_t>(data[1]);
  double value;
  std::memcpy(&value, data + 2, sizeof value);
  if (!std::isfinite(value)) return 0;

  std::string text;
  try {
    text = zq::FloatToText(width, decimals, value);
  } catch (const zq::EOverflow&) {
    return 0;
  } catch (const zq::EInvalidOp&) {
    return 0;
  } catch (const zq::ERangeError&) {
    return 0;
  } catch (...) {
    abort();
  }

  int32_t d = decimals > 8 ? 8 : decimals < -8 ? -8 : decimals;
  if (d < 0) d = zq::MinOf(-d, zq::DecimalsNeeded(value));
  const size_t intField = static_cast<size_t>(width < 0 ? -width : width);
  const size_t field = d > 0 ? intField + static_cast<size_t>(d) + 1 : intField;

  if (HasNonNumberWord(text)) abort();
  if (text.size() < field) abort();
  const size_t mark = text.find(zq::DecimalSeparator);
  if (d == 0) {
    if (mark != std::string::npos) abort();
  } else {
    if (mark == std::string::npos) abort();
    const std::string fraction = text.substr(mark + 1);
    if (fraction.size() != static_cast<size_t>(d)) abort();
    for (char c : fraction)
      if (!zq::IsDigitChar(c)) abort();
  }

  // Blank-filled texts read back close to the value: half a unit of the last
  // decimal for the rounding, plus one unit that the inexact powers of ten and
  // the dropped remainder of the digits may cost for large values.
  if (width >= 0) {
    const double back = zq::TextToFloat(text);
    const double tolerance = 1.5 * std::pow(10.0, -d) * 1.000001 + std::fabs(value) * 1e-14;
    if (!(std::fabs(back - value) <= tolerance)) abort();
  }
  return 0;
}

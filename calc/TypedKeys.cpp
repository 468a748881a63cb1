// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Typed characters: the entry line is built here, operator and function
// keys go to the engine.
#include "calc/CalcStep.h"
#include "lib/TextUtil.h"

namespace zq {

void TCalcStep::KeyPress(char key) {
  // Typed keys are nearly always ASCII: no string for those.
  char c = key;
  if (c >= 'a' && c <= 'z')
    c = static_cast<char>(c - 'a' + 'A');
  else if (static_cast<unsigned char>(c) >= 0x80)
    c = UpperCaseText(std::string(1, key))[0];
  r_.Typed = c;
  std::string& entry = v.Entry;
  // Digits first: most keys are.
  if (c >= '0' && c <= '9') {
    v.DropWaitingResult();
    entry += c;
  } else if (c == 8) {
    if (!entry.empty() && entry.back() == '.') v.FPointTyped = false;
    if (!entry.empty()) entry.pop_back();
  } else if (c == 13 || OneOf(c, "*+-/=")) {
    ProcessOperatorKey(c);
  } else if (c == 27) {
    entry.clear();
    v.FPointTyped = false;
    v.FProductActive = false;
    v.FProduct = 0;
    v.FSum = 0;
    v.Total.clear();
    v.DropWaitingResult();
  } else if (c == ',' || c == '.') {
    v.DropWaitingResult();
    if (!v.FPointTyped) entry += '.';
    v.FPointTyped = true;
  } else if (IsFunctionKey(c)) {
    ProcessOperatorKey(c);
  } else {
    return;
  }
  r_.Handled = true;
}

}  // namespace zq

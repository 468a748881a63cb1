// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The commands that move numbers between the tape, the entry line, the total
// line and the clipboard, and the one that clears the tape.
#include "calc/CalcStep.h"
#include "calc/TapeLine.h"
#include "lib/NumText.h"
#include "lib/TextUtil.h"

namespace zq {

namespace {

bool HoldsPoint(const std::string& text) { return text.find('.') != std::string::npos; }

std::string NumberText(double v) { return FloatToText(1, DecimalsNeeded(v), v); }

}  // namespace

void TCalcStep::CopyFromTape(const std::string& line) {
  const std::string number = ParseTapeLine(line).Number;
  v.DropWaitingResult();
  v.Entry = number;
  v.FPointTyped = HoldsPoint(number);
}

void TCalcStep::CopyTotal() {
  const double x = TextToFloat(CopyFrom(v.Total, 3));
  r_.ClipboardText = NumberText(x);
  r_.CopyToClipboard = true;
}

void TCalcStep::Paste(const std::string& text) {
  const double x = PastedNumber(text);
  const std::string number = NumberText(x);
  v.DropWaitingResult();
  v.Entry = number;
  v.FPointTyped = HoldsPoint(number);
}

void TCalcStep::ClearTape() {
  v.DropWaitingResult();
  ClearLines();
  AddLine("");
  v.Entry.clear();
  v.FPointTyped = false;
  v.FSum = 0;
  v.Total.clear();
}

}  // namespace zq

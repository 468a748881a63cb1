// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The step at work: the engine's operations on the value of one event,
// recording in order what the window must show. Only calc/ uses it.
#include <string>
#include <string_view>

#include "calc/Calculator.h"

namespace zq {

// IsOneOf for the engine's own sets, which builds no string on a key's path.
inline bool OneOf(char ch, std::string_view set) {
  for (const char c : set)
    if (c == ch) return true;
  return false;
}

// What KeepOnFault puts back of the value before the event: the registers,
// copied for every event, and the entry and total line, copied only by an
// event that may change them and fault after (the keys that build the entry
// change it only where nothing can fault after).
struct TCalcBefore {
  explicit TCalcBefore(const TCalculator& v)
      : FDecimals(v.FDecimals),
        FLastOperand(v.FLastOperand),
        FResultLine(v.FResultLine),
        FOperator(v.FOperator),
        FPrevOperator(v.FPrevOperator),
        FLastKey(v.FLastKey),
        FPointTyped(v.FPointTyped),
        FResultWaiting(v.FResultWaiting),
        FTapeMode(v.FTapeMode) {}
  int32_t FDecimals;
  double FLastOperand;
  int FResultLine;
  char FOperator, FPrevOperator, FLastKey;
  bool FPointTyped, FResultWaiting, FTapeMode;
  bool TextKept = false;
  std::string Entry, Total;
};

// What of an event that faulted stays, on every path: the lines the event
// finished and the errors it showed; what it stored in the registers
// (FSum, FProduct, FProductActive); a line it took away for a line that
// never came, and with it the waiting result's line. Everything else is as
// before the event: the entry, the total line, the pending operator, the
// last key and operand, the waiting result, the decimals and the mode.
void KeepOnFault(const TCalcBefore& before, TCalculator& v, TStepOutput& result);

class TCalcStep {
 public:
  TCalcStep(TCalculator& value, TStepOutput& result, TCalcBefore& before)
      : v(value), r_(result), before_(before) {}
  void Run(const TCalcEvent& event);

  // The engine (Engine.cpp).
  void ResetEngine();
  void ProcessOperatorKey(char key);
  void ApplyOperation(char key, double x);
  void WriteTapeLine(std::string_view mark, double x);

  // Typed keys (TypedKeys.cpp).
  void KeyPress(char key);

  // Tape and clipboard (TapeCommands.cpp).
  void CopyFromTape(const std::string& line);
  void CopyTotal();
  void Paste(const std::string& text);
  void ClearTape();

 private:
  // The tape, by the line.
  void Record(TShown::TKind kind, int line, std::string&& text);
  void ClearLines();
  void PutLine(int line, std::string&& text);
  void AddLine(std::string&& text);
  void DeleteLine(int line);
  // Replaces the current line; a tape without lines gets one.
  void PutCurrentLine(std::string&& text);
  void ShowError(const std::string& text);
  // The entry and total line as before the event, for KeepOnFault.
  void KeepText();

  TCalculator& v;
  TStepOutput& r_;
  TCalcBefore& before_;
};

}  // namespace zq

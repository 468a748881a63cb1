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

class TCalcStep {
 public:
  explicit TCalcStep(TStepResult& result) : v(result.Value), r_(result) {}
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

  TCalculator& v;
  TStepResult& r_;
};

}  // namespace zq

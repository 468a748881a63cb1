// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The operation engine: registers, the two counting modes, tape lines and
// the total line.
#include "calc/CalcStep.h"
#include "calc/TapeLine.h"
#include "lib/NumText.h"
#include "lib/TextUtil.h"
#include "platform/Fpu.h"

namespace zq {

namespace {

const char* const kDivByZero = "Jako nollalla";

const char* FunctionMark(char k) {
  switch (k) {
    case 'E': return "e";
    case 'I': return "1/";
    case 'L': return "ln";
    case 'Q': return "\xB2";
    default: return "V\xAF";
  }
}

double Add(double a, double b) { return fpu::ToDouble(fpu::Add(a, b)); }
double Sub(double a, double b) { return fpu::ToDouble(fpu::Sub(a, b)); }
double Mul(double a, double b) { return fpu::ToDouble(fpu::Mul(a, b)); }
double Div(double a, double b) { return fpu::ToDouble(fpu::Div(a, b)); }

}  // namespace

// A fault leaves the caller's register as it was, since nothing is assigned.
double ApplyFunction(char letter, double x) {
  switch (letter) {
    case 'E': return fpu::ToDouble(fpu::Exp(x));
    case 'I': return fpu::ToDouble(fpu::Div(1.0L, x));
    case 'L': return fpu::ToDouble(fpu::Ln(x));
    case 'Q': return fpu::ToDouble(fpu::Mul(x, x));
    default: return fpu::ToDouble(fpu::Sqrt(x));
  }
}

double ApplyOperator(char op, double a, double b) {
  switch (op) {
    case '+': return Add(a, b);
    case '-': return Sub(a, b);
    case '*': return Mul(a, b);
    default: return Div(a, b);
  }
}

bool IsOneOf(char ch, const std::string& set) { return OneOf(ch, set); }

bool IsFunctionKey(char ch) {
  return ch == 'E' || ch == 'I' || ch == 'L' || ch == 'Q' || ch == 'R';
}

std::string TCalculator::FormatTapeNumber(double x) const { return TapeNumber(FDecimals, x); }

void TCalculator::SetDecimals(int32_t d) { FDecimals = d; }

void TCalculator::DropWaitingResult() {
  FResultWaiting = false;
  FResultLine = -1;
}

void TCalcStep::ResetEngine() {
  v.SetDecimals(-1);
  v.FLastKey = ' ';
  v.FPrevOperator = ' ';
  v.FOperator = ' ';
  v.FPointTyped = false;
  v.FProductActive = false;
  v.FLastOperand = 0;
  v.FProduct = 0;
  v.FSum = 0;
  v.FResultWaiting = false;
  v.FResultLine = -1;
  AddLine("");
  v.Total.clear();
  v.Entry.clear();
}

void TCalcStep::WriteTapeLine(std::string_view mark, double x) {
  PutCurrentLine(TapeNumberLine(mark, v.FDecimals, x));
  AddLine("");
}

void TCalcStep::ApplyOperation(char key, double x) {
  const char op = v.FOperator;
  const std::string opMark(1, op);
  const bool tapeMode = v.FTapeMode;
  int resultLine = -1;

  if (IsFunctionKey(key)) {
    // A function of the value shown just above the current line: its input
    // line takes that line's place. A waiting result counts as typed.
    const bool entryEmpty = v.Entry.empty() && !v.FResultWaiting;
    if (entryEmpty && v.FLastKey != '=' && !tapeMode && v.TapeLines > 1)
      DeleteLine(v.TapeLines - 1);
    WriteTapeLine(FunctionMark(key), x);
    const double r = ApplyFunction(key, x);
    if (!tapeMode) {
      WriteTapeLine(opMark, r);
      resultLine = v.TapeLines - 2;
    }
    if (op == ' ') v.FProduct = r;
    v.FProductActive = true;
    x = r;
  } else if (tapeMode) {
    const bool productOp = OneOf(op, "*/");
    if (productOp) {
      if (op == '*') {
        v.FProduct = Mul(v.FProduct, x);
      } else if (x == 0) {
        ShowError(kDivByZero);
      } else {
        v.FProduct = Div(v.FProduct, x);
      }
      if (key == '+') v.FSum = Add(v.FSum, v.FProduct);
      if (key == '-') v.FSum = Sub(v.FSum, v.FProduct);
    } else if (key == '=') {
      v.FProduct = 0;
      WriteTapeLine("+", x);
      v.FSum = Add(v.FSum, x);
    } else {
      v.FProduct = 0;
      if (OneOf(key, "*/")) v.FProduct = x;
      if (key == '+') v.FSum = Add(v.FSum, x);
      if (key == '-') v.FSum = Sub(v.FSum, x);
    }

    if (OneOf(key, "*/")) {
      v.FProductActive = true;
      WriteTapeLine(productOp ? std::string_view(opMark) : std::string_view(" "), x);
      x = v.FProduct;
    } else if (OneOf(key, "+-")) {
      v.FProductActive = false;
      if (productOp) {
        WriteTapeLine(opMark, x);
        WriteTapeLine(std::string_view(&key, 1), v.FProduct);
      } else {
        WriteTapeLine(std::string_view(&key, 1), x);
      }
    } else if (OneOf(key, "=")) {
      if (productOp) {
        // The product stays the current value.
        WriteTapeLine(opMark, x);
      } else {
        v.FProductActive = false;
        WriteTapeLine("=", v.FSum);
      }
    }
  } else {
    switch (op) {
      case ' ': v.FSum = x; break;
      case '+': v.FSum = Add(v.FSum, x); break;
      case '-': v.FSum = Sub(v.FSum, x); break;
      case '*': v.FSum = Mul(v.FSum, x); break;
      case '/':
        if (x == 0) {
          ShowError(kDivByZero);
        } else {
          v.FSum = Div(v.FSum, x);
        }
        break;
      default: break;
    }
    // Once an operator has used it, a function result is no longer current.
    v.FProductActive = false;
    if (OneOf(key, "+-*/")) {
      WriteTapeLine(opMark, x);
    } else if (OneOf(key, "=")) {
      WriteTapeLine(opMark, x);
      WriteTapeLine("=", v.FSum);
    }
  }

  // The total line keeps its buffer from key to key.
  const bool product = IsFunctionKey(key) || v.FProductActive;
  v.Total.assign(product ? "~ " : "  ");
  v.Total += v.FormatTapeNumber(product ? v.FProduct : v.FSum);
  v.FLastOperand = x;
  v.Entry.clear();
  v.FPointTyped = false;
  v.FResultWaiting = IsFunctionKey(key);
  v.FResultLine = resultLine;
}

void TCalcStep::ProcessOperatorKey(char key) {
  KeepText();
  const char k = key == '\r' ? '=' : key;
  const double value = TextToFloat(v.Entry);
  const bool typed = !v.Entry.empty();
  // A waiting function result stands for a number typed into the entry.
  const bool taking = !typed && v.FResultWaiting;

  if (!typed && !taking && k == '-') {
    v.Entry = "-";
    return;
  }

  if (typed || taking) {
    double operand = value;
    if (taking) {
      operand = v.FLastOperand;
      const int resultLine = v.FResultLine;
      const int current = v.TapeLines - 1;
      if (resultLine >= 0 && resultLine == current - 1) {
        // The key writes over the result line itself, so a selection there
        // stays on the line that takes its place.
        DeleteLine(current);
      } else if (resultLine >= 0 && resultLine < current) {
        // Its operand line takes the result line's place.
        DeleteLine(resultLine);
      }
      v.FResultLine = -1;
    }
    if (v.FLastKey == '=') {
      v.FProduct = 0;
      v.FSum = 0;
    }
    ApplyOperation(k, operand);
  } else if (v.FLastKey == '=') {
    double w = v.FProduct;
    if (!v.FProductActive) {
      w = v.FSum;
      v.FProduct = 0;
    }
    if (k != '=') {
      ApplyOperation(k, w);
    } else if (v.FLastOperand != 0) {
      v.FOperator = v.FPrevOperator;
      ApplyOperation('=', v.FLastOperand);
    }
  } else if (v.FProductActive) {
    ApplyOperation(k, v.FProduct);
  } else if (k == '=') {
    WriteTapeLine("=", v.FSum);
  } else if (IsFunctionKey(k)) {
    // Nothing to take the function of: the key leaves no trace.
    return;
  }

  v.FPrevOperator = v.FOperator;
  if (!IsFunctionKey(k)) {
    v.FOperator = k;
    if (v.FOperator == '=') v.FOperator = ' ';
  }
  v.FLastKey = k;
  if (!v.FTapeMode) PutCurrentLine(std::string(1, v.FOperator));
}

}  // namespace zq

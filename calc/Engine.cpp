// The operation engine: registers, the two counting modes, tape lines and
// the total line.
#include "app/ZQLask_U.h"
#include "calc/TapeLine.h"
#include "lib/NumText.h"
#include "lib/TextUtil.h"
#include "platform/Fpu.h"

namespace zq {

namespace {

const char* const kDivByZero = "Jako nollalla";

std::string FunctionMark(char k) {
  switch (k) {
    case 'E': return "e";
    case 'I': return "1/";
    case 'L': return "ln";
    case 'Q': return "\xB2";
    default: return "V\xAF";
  }
}

// Extended arithmetic, rounded to a double: a fault leaves the caller's
// register as it was, since nothing is assigned.
double ApplyFunction(char k, double x) {
  switch (k) {
    case 'E': return fpu::ToDouble(fpu::Exp(x));
    case 'I': return fpu::ToDouble(fpu::Div(1.0L, x));
    case 'L': return fpu::ToDouble(fpu::Ln(x));
    case 'Q': return fpu::ToDouble(fpu::Mul(x, x));
    default: return fpu::ToDouble(fpu::Sqrt(x));
  }
}

double Add(double a, double b) { return fpu::ToDouble(fpu::Add(a, b)); }
double Sub(double a, double b) { return fpu::ToDouble(fpu::Sub(a, b)); }
double Mul(double a, double b) { return fpu::ToDouble(fpu::Mul(a, b)); }
double Div(double a, double b) { return fpu::ToDouble(fpu::Div(a, b)); }

}  // namespace

bool IsOneOf(char ch, const std::string& set) {
  int32_t position = 0;
  return FindOccurrence(position, std::string(1, ch), set, 1, 1, true);
}

bool IsFunctionKey(char ch) {
  return ch == 'E' || ch == 'I' || ch == 'L' || ch == 'Q' || ch == 'R';
}

void TLaskinForm::ResetEngine() {
  SetDecimals(-1);
  FLastKey = ' ';
  FPrevOperator = ' ';
  FOperator = ' ';
  FPointTyped = false;
  FProductActive = false;
  FLastOperand = 0;
  FProduct = 0;
  FSum = 0;
  FResultWaiting = false;
  FResultLine = -1;
  ListBox->Items.Add("");
  SummaEdit->SetText("");
  Edit->SetText("");
}

void TLaskinForm::DropWaitingResult() {
  FResultWaiting = false;
  FResultLine = -1;
}

std::string TLaskinForm::FormatTapeNumber(double x) {
  const int32_t d = FDecimals < 0 ? DecimalsNeeded(x) : FDecimals;
  return PadText(FloatToText(10, d, x), ' ', -10);
}

void TLaskinForm::WriteTapeLine(const std::string& mark, double x) {
  const std::string line = FormatTapeLine(mark, FormatTapeNumber(x));
  TStrings& tape = ListBox->Items;
  // Only the last line changes hands: a long tape is never copied.
  if (tape.Count() == 0) {
    tape.Add(line);
  } else {
    tape.Put(tape.Count() - 1, line);
  }
  tape.Add("");
}

void TLaskinForm::ApplyOperation(char key, double x) {
  const char op = FOperator;
  const std::string opMark(1, op);
  const bool tapeMode = MnNauhalaskin->Checked;
  TStrings& tape = ListBox->Items;
  int resultLine = -1;

  if (IsFunctionKey(key)) {
    // A function of the value shown just above the current line: its input
    // line takes that line's place. A waiting result counts as typed.
    const bool entryEmpty = Edit->Text().empty() && !FResultWaiting;
    const bool chained = entryEmpty && FLastKey != '=' && !tapeMode && tape.Count() > 1;
    std::string current;
    if (chained) {
      current = tape[tape.Count() - 1];
      tape.Delete(tape.Count() - 1);
    }
    try {
      WriteTapeLine(FunctionMark(key), x);
    } catch (...) {
      // An input that cannot be shown must not cost the tape its current line.
      if (chained) tape.Add(current);
      throw;
    }
    const double r = ApplyFunction(key, x);
    if (!tapeMode) {
      WriteTapeLine(opMark, r);
      resultLine = tape.Count() - 2;
    }
    if (op == ' ') FProduct = r;
    FProductActive = true;
    x = r;
  } else if (tapeMode) {
    const bool productOp = IsOneOf(op, "*/");
    if (productOp) {
      if (op == '*') {
        FProduct = Mul(FProduct, x);
      } else if (x == 0) {
        ShowError(kDivByZero);
      } else {
        FProduct = Div(FProduct, x);
      }
      if (key == '+') FSum = Add(FSum, FProduct);
      if (key == '-') FSum = Sub(FSum, FProduct);
    } else if (key == '=') {
      FProduct = 0;
      WriteTapeLine("+", x);
      FSum = Add(FSum, x);
    } else {
      FProduct = 0;
      if (IsOneOf(key, "*/")) FProduct = x;
      if (key == '+') FSum = Add(FSum, x);
      if (key == '-') FSum = Sub(FSum, x);
    }

    if (IsOneOf(key, "*/")) {
      FProductActive = true;
      WriteTapeLine(productOp ? opMark : std::string(" "), x);
      x = FProduct;
    } else if (IsOneOf(key, "+-")) {
      FProductActive = false;
      if (productOp) {
        WriteTapeLine(opMark, x);
        WriteTapeLine(std::string(1, key), FProduct);
      } else {
        WriteTapeLine(std::string(1, key), x);
      }
    } else if (IsOneOf(key, "=")) {
      if (productOp) {
        // The product stays the current value.
        WriteTapeLine(opMark, x);
      } else {
        FProductActive = false;
        WriteTapeLine("=", FSum);
      }
    }
  } else {
    switch (op) {
      case ' ': FSum = x; break;
      case '+': FSum = Add(FSum, x); break;
      case '-': FSum = Sub(FSum, x); break;
      case '*': FSum = Mul(FSum, x); break;
      case '/':
        if (x == 0) {
          ShowError(kDivByZero);
        } else {
          FSum = Div(FSum, x);
        }
        break;
      default: break;
    }
    // Once an operator has used it, a function result is no longer current.
    FProductActive = false;
    if (IsOneOf(key, "+-*/")) {
      WriteTapeLine(opMark, x);
    } else if (IsOneOf(key, "=")) {
      WriteTapeLine(opMark, x);
      WriteTapeLine("=", FSum);
    }
  }

  if (IsFunctionKey(key) || FProductActive) {
    SummaEdit->SetText("~ " + FormatTapeNumber(FProduct));
  } else {
    SummaEdit->SetText("  " + FormatTapeNumber(FSum));
  }
  FLastOperand = x;
  Edit->SetText("");
  FPointTyped = false;
  FResultWaiting = IsFunctionKey(key);
  FResultLine = resultLine;
}

void TLaskinForm::ProcessOperatorKey(char key) {
  const char k = key == '\r' ? '=' : key;
  const std::string entry = Edit->Text();
  const double v = TextToFloat(entry);
  const bool typed = !entry.empty();
  // A waiting function result stands for a number typed into the entry.
  const bool taking = !typed && FResultWaiting;
  TStrings& tape = ListBox->Items;

  if (!typed && !taking && k == '-') {
    Edit->SetText("-");
    return;
  }

  if (typed || taking) {
    double operand = v;
    // The line this key deletes, and where it goes back.
    int removedAt = -1;
    std::string removed;
    const int resultLine = FResultLine;
    if (taking) {
      operand = FLastOperand;
      const int current = tape.Count() - 1;
      if (resultLine >= 0 && resultLine == current - 1) {
        // The key writes over the result line itself, so a selection there
        // stays on the line that takes its place.
        removedAt = current;
      } else if (resultLine >= 0 && resultLine < current) {
        // Its operand line takes the result line's place.
        removedAt = resultLine;
      }
      if (removedAt >= 0) {
        removed = tape[removedAt];
        tape.Delete(removedAt);
      }
      FResultLine = -1;
    }
    if (FLastKey == '=') {
      FProduct = 0;
      FSum = 0;
    }
    const int count = tape.Count();
    try {
      ApplyOperation(k, operand);
    } catch (...) {
      // A deleted line comes back only when the key faulted before writing
      // the line that replaces it: the same number never stands twice.
      if (removedAt >= 0 && tape.Count() == count) {
        tape.Insert(removedAt, removed);
        FResultLine = resultLine;
      }
      throw;
    }
  } else if (FLastKey == '=') {
    double w = FProduct;
    if (!FProductActive) {
      w = FSum;
      FProduct = 0;
    }
    if (k != '=') {
      ApplyOperation(k, w);
    } else if (FLastOperand != 0) {
      const char pending = FOperator;
      FOperator = FPrevOperator;
      try {
        ApplyOperation('=', FLastOperand);
      } catch (...) {
        // A fault leaves the pending operator as it was.
        FOperator = pending;
        throw;
      }
    }
  } else if (FProductActive) {
    ApplyOperation(k, FProduct);
  } else if (k == '=') {
    WriteTapeLine("=", FSum);
  } else if (IsFunctionKey(k)) {
    // Nothing to take the function of: the key leaves no trace.
    return;
  }

  FPrevOperator = FOperator;
  if (!IsFunctionKey(k)) {
    FOperator = k;
    if (FOperator == '=') FOperator = ' ';
  }
  FLastKey = k;
  if (!MnNauhalaskin->Checked) {
    const std::string current(1, FOperator);
    if (tape.Count() == 0) {
      tape.Add(current);
    } else {
      tape.Put(tape.Count() - 1, current);
    }
  }
}

void TLaskinForm::SetDecimals(int32_t d) {
  FDecimals = d;
  MnLiukuva->Checked = d == -1;
  MnN0->Checked = d == 0;
  MnN1->Checked = d == 1;
  MnN2->Checked = d == 2;
  MnN3->Checked = d == 3;
}

void TLaskinForm::ScrollTapeToEnd() {
  const int itemHeight = ListBox->ItemHeight();
  if (itemHeight <= 0) return;
  const int top = ListBox->Items.Count() - ListBox->Height() / itemHeight;
  if (top < 0) return;
  ListBox->SetTopIndex(top);
}

void TLaskinForm::MnLiukuvaClick(TObject*) { SetDecimals(-1); }
void TLaskinForm::MnN0Click(TObject*) { SetDecimals(0); }
void TLaskinForm::MnN1Click(TObject*) { SetDecimals(1); }
void TLaskinForm::MnN2Click(TObject*) { SetDecimals(2); }
void TLaskinForm::MnN3Click(TObject*) { SetDecimals(3); }

}  // namespace zq

// Typed characters: the entry line is built here, operator and function
// keys go to the engine.
#include "calc/CalcStep.h"
#include "lib/TextUtil.h"

namespace zq {

void TCalcStep::KeyPress(char key) {
  const char c = UpperCaseText(std::string(1, key))[0];
  r_.Typed = c;
  std::string& entry = v.Entry;
  if (c == 8) {
    if (!entry.empty() && entry.back() == '.') v.FPointTyped = false;
    if (!entry.empty()) entry.pop_back();
  } else if (c == 13 || IsOneOf(c, "*+-/=")) {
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
  } else if (c >= '0' && c <= '9') {
    v.DropWaitingResult();
    entry += c;
  } else if (IsFunctionKey(c)) {
    ProcessOperatorKey(c);
  } else {
    return;
  }
  r_.Handled = true;
}

}  // namespace zq

// Typed characters: the entry line is built here, operator and function
// keys go to the engine; the popup menu's function and mode items.
#include "app/ZQLask_U.h"
#include "lib/TextUtil.h"

namespace zq {

void TLaskinForm::FormKeyPress(TObject*, char& key) {
  key = UpperCaseText(std::string(1, key))[0];
  const char c = key;
  if (c == 8) {
    std::string text = Edit->Text();
    if (!text.empty() && text.back() == '.') FPointTyped = false;
    if (!text.empty()) text.pop_back();
    Edit->SetText(text);
  } else if (c == 13 || IsOneOf(c, "*+-/=")) {
    ProcessOperatorKey(c);
  } else if (c == 27) {
    Edit->SetText("");
    FPointTyped = false;
    FProductActive = false;
    FProduct = 0;
    FSum = 0;
    SummaEdit->SetText("");
    DropWaitingResult();
  } else if (c == ',' || c == '.') {
    DropWaitingResult();
    if (!FPointTyped) Edit->SetText(Edit->Text() + ".");
    FPointTyped = true;
  } else if (c >= '0' && c <= '9') {
    DropWaitingResult();
    Edit->SetText(Edit->Text() + c);
  } else if (IsFunctionKey(c)) {
    ProcessOperatorKey(c);
  } else {
    return;
  }
  Edit->SetFocus();
  ScrollTapeToEnd();
}

void TLaskinForm::MnNeliojuuriClick(TObject*) { ProcessOperatorKey('R'); }
void TLaskinForm::MnPotenssiClick(TObject*) { ProcessOperatorKey('Q'); }
void TLaskinForm::MnKaanteislukuClick(TObject*) { ProcessOperatorKey('I'); }
void TLaskinForm::MnEksponenttiClick(TObject*) { ProcessOperatorKey('E'); }
void TLaskinForm::MnLnClick(TObject*) { ProcessOperatorKey('L'); }

void TLaskinForm::MnNauhalaskinClick(TObject*) { MnNauhalaskin->Checked = !MnNauhalaskin->Checked; }

}  // namespace zq

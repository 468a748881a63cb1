// Placeholder until the real implementation lands.
#include "app/ZQLask_U.h"

namespace zq {

void TLaskinForm::ResetEngine() {}
void TLaskinForm::ProcessOperatorKey(char) {}
void TLaskinForm::ApplyOperation(char, double) {}
void TLaskinForm::WriteTapeLine(const std::string&, double) {}
std::string TLaskinForm::FormatTapeNumber(double) { return {}; }
void TLaskinForm::SetDecimals(int32_t) {}
void TLaskinForm::ScrollTapeToEnd() {}
void TLaskinForm::DropWaitingResult() {}
void TLaskinForm::MnLiukuvaClick(TObject*) {}
void TLaskinForm::MnN0Click(TObject*) {}
void TLaskinForm::MnN1Click(TObject*) {}
void TLaskinForm::MnN2Click(TObject*) {}
void TLaskinForm::MnN3Click(TObject*) {}
bool IsFunctionKey(char) { return false; }
bool IsOneOf(char, const std::string&) { return false; }

}  // namespace zq

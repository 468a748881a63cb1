// Placeholder until the real implementation lands.
#include "forms/ZQForms.h"

namespace zq {

std::string FormsIniFileName;
void StartZQForms() {}
void EndZQForms() {}
void ReadClock(TClockTime&) {}
int32_t ClockHundredths() { return 0; }
void TStopwatch::Start() {}
int32_t TStopwatch::Elapsed() const { return 0; }
void TZQForm::FormClose(TObject*, TCloseAction&) {}
void TZQForm::FormCreate(TObject*) {}
void TZQForm::FormShow(TObject*) {}
void TZQForm::FormActivate(TObject*) {}
void TZQForm::ShowOrFocus() {}
std::string TZQForm::PlacementToText() { return {}; }
bool TZQForm::PlacementFromText(const std::string&) { return false; }
bool TZQForm::LoadPlacement() { return false; }
void TZQForm::SavePlacement() {}
void TZQForm::KeepOnScreen() {}
int32_t TZQForm::Stopwatch(bool) { return 0; }
void TZQTrayForm::FormClose(TObject*, TCloseAction&) {}
void TZQTrayForm::FormCreate(TObject*) {}
void TZQTrayForm::FormShow(TObject*) {}
void TZQTrayForm::FormDestroy(TObject*) {}
void TZQTrayForm::DrawTrayBitmap(TBitmap&) {}
void TZQTrayForm::UpdateTrayIcon() {}
void TZQTrayForm::AppMinimize(TObject*) {}
void TZQTrayForm::WMTrayIcon(intptr_t) {}
bool TZQTrayForm::Perform(uint32_t, intptr_t, intptr_t) { return false; }
void TZQTrayForm::FillIconData(const TIcon*) {}

}  // namespace zq

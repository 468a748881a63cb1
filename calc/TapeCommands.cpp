// Placeholder until the real implementation lands.
#include "app/ZQLask_U.h"

namespace zq {

std::string TapeFileName;
void StartTape() {}
void EndTape() {}
void TLaskinForm::LoadTape() {}
void TLaskinForm::ResumeTape() {}
void TLaskinForm::SaveTape() {}
void TLaskinForm::ListBoxDblClick(TObject*) {}
void TLaskinForm::MnKopioilistastaClick(TObject*) {}
void TLaskinForm::MnKopioiClick(TObject*) {}
void TLaskinForm::MnLiitaClick(TObject*) {}
void TLaskinForm::MnTyhjNauhaClick(TObject*) {}

}  // namespace zq

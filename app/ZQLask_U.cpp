// Placeholder until the real implementation lands.
#include "app/ZQLask_U.h"

namespace zq {

TLaskinForm* LaskinForm = nullptr;
TLaskinForm::TLaskinForm(TComponent* owner) : TZQTrayForm(owner) { CreateLayout(); }
void TLaskinForm::CreateLayout() {}
void TLaskinForm::FormCreate(TObject*) {}
void TLaskinForm::FormShow(TObject*) {}
void TLaskinForm::FormClose(TObject*, TCloseAction&) {}
void TLaskinForm::FormCloseQuery(TObject*, bool&) {}
void TLaskinForm::FormResize(TObject*) {}
void TLaskinForm::FormDeactivate(TObject*) {}
bool TLaskinForm::ConfirmExit() { return true; }
void TLaskinForm::ChangeFontSize(int32_t) {}
void TLaskinForm::MnTietoaohjelmastaClick(TObject*) {}
void ProgramStart() {}
void ProgramEnd() {}
int RunProgram(TBackend&) { return 0; }

}  // namespace zq

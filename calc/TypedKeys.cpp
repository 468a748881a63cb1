// Placeholder until the real implementation lands.
#include "app/ZQLask_U.h"

namespace zq {

void TLaskinForm::FormKeyPress(TObject*, char&) {}
void TLaskinForm::MnNeliojuuriClick(TObject*) {}
void TLaskinForm::MnPotenssiClick(TObject*) {}
void TLaskinForm::MnKaanteislukuClick(TObject*) {}
void TLaskinForm::MnEksponenttiClick(TObject*) {}
void TLaskinForm::MnLnClick(TObject*) {}
void TLaskinForm::MnNauhalaskinClick(TObject*) {}

}  // namespace zq

// Placeholder until the real implementation lands.
#include "app/ZQLask_U.h"

namespace zq {

void TLaskinForm::FormKeyDown(TObject*, uint16_t&, TShiftState) {}
void TLaskinForm::ListBoxMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}

}  // namespace zq

// Keys with modifiers, and the popup menu on request.
#include "app/ZQLask_U.h"

namespace zq {

void TLaskinForm::FormKeyDown(TObject*, uint16_t& key, TShiftState shift) {
  // Modifier sets match exactly; the key is never consumed here.
  constexpr TShiftState none = 0;
  if (shift == ssCtrl) {
    switch (key) {
      case 'C': MnKopioiClick(this); break;
      case 'V': MnLiitaClick(this); break;
      case VK_ADD: ChangeFontSize(1); break;
      case VK_SUBTRACT: ChangeFontSize(-1); break;
      case VK_INSERT: MnKopioiClick(this); break;
      case VK_DELETE: MnTyhjNauhaClick(this); break;
      case 'P': MnTulostaClick(this); break;
      case 'S': MnTallennaClick(this); break;
      default: break;
    }
  } else if (shift == ssShift) {
    if (key == VK_INSERT) MnLiitaClick(this);
  } else if (shift == ssAlt) {
    // The desktop's close request follows and asks the close query.
    if (key == VK_F4) FCanClose = ConfirmExit();
  } else if (shift == none) {
    switch (key) {
      case VK_INSERT: MnKopioilistastaClick(this); break;
      case VK_F1: MnTietoaohjelmastaClick(this); break;
      case VK_F10: PopupMenu->Popup(Left() + Width() / 2, Top()); break;
      case VK_UP:
      case VK_DOWN:
      case VK_PRIOR:
      case VK_NEXT: ListBox->SetFocus(); break;
      default: break;
    }
  }
}

void TLaskinForm::ListBoxMouseDown(TObject*, TMouseButton button, TShiftState, int x, int y) {
  if (button != TMouseButton::mbRight) return;
  const TPoint p = ClientToScreen({x, y});
  PopupMenu->Popup(p.X, p.Y);
}

}  // namespace zq

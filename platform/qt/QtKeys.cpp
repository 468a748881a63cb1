// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/qt/QtKeys.h"

#include "platform/Keys.h"
#include "platform/qt/QtText.h"

namespace zq::qt {

namespace {

// Gives 0 for a keypad key it has no code for, and TranslateKey then tries NamedKey: keypad Enter
// still becomes VK_RETURN.
uint16_t KeypadKey(int key) {
  // The keypad digits have codes of their own, counted up from 96: Key_7 gives 96 + 7 = 103, where
  // the 7 of the main row gives 55.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint16_t>(96 + (key - Qt::Key_0));
  switch (key) {
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Slash: return VK_DIVIDE;
    case Qt::Key_Period:
    case Qt::Key_Comma: return VK_DECIMAL;
    default: return 0;  // with Num Lock off: the navigation keys below
  }
}

// Keys that are no characters, whatever text the desktop attaches to them.
uint16_t NamedKey(int key) {
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
    return static_cast<uint16_t>(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Backspace: return VK_BACK;
    // Qt reports Shift+Tab as Backtab; both become VK_TAB, and only the shift state tells them
    // apart.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Print: return 44;
    case Qt::Key_Meta: return 91;
    case Qt::Key_Menu: return 93;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    default: return 0;
  }
}

// Qt's codes for A to Z and 0 to 9 are the ASCII ones, which are also the virtual key codes, so
// they pass unchanged: Key_A is 65 with or without Shift. Only a key not listed here is looked up
// by the character it types, and without a character it gives 0.
uint16_t CharacterKey(int key, char ch) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint16_t>(key);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint16_t>(key);
  switch (key) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Minus: return VK_OEM_MINUS;
    case Qt::Key_Period: return VK_OEM_PERIOD;
    default: return ch ? KeyForChar(ch).key : 0;
  }
}

}  // namespace

// Other modifiers, such as Meta and the keypad flag, are dropped, so that a caller may compare the
// result with exactly ssAlt, as FormWindow::closeEvent does.
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers) {
  TShiftState s = 0;
  if (modifiers & Qt::ShiftModifier) s |= ssShift;
  if (modifiers & Qt::AltModifier) s |= ssAlt;
  if (modifiers & Qt::ControlModifier) s |= ssCtrl;
  return s;
}

// The first table to give a code wins: keypad, named keys, then characters.
QtKeyStroke TranslateKey(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QtKeyStroke k;
  k.shift = ShiftOf(modifiers);
  const bool ctrl = k.shift & ssCtrl, alt = k.shift & ssAlt;

  // Must come first: CharacterKey would take a keypad digit for one of the main row.
  if (modifiers & Qt::KeypadModifier) k.vk = KeypadKey(key);
  // Stays false for a code from KeypadKey, so keypad plus gives VK_ADD and still types its
  // character.
  bool named = false;
  if (!k.vk) {
    k.vk = NamedKey(key);
    named = k.vk != 0;
  }
  const char typed = CharFromQString(text);
  if (!k.vk) k.vk = CharacterKey(key, typed);

  // Alt makes no character; Ctrl only the control codes of the letters.
  if (alt) return k;
  if (ctrl) {
    k.ch = CtrlChar(k.vk);
    return k;
  }
  // The character comes from the code, not from the text: Delete and the arrows keep 0 whatever
  // text came with them.
  if (named) {
    switch (k.vk) {
      case VK_RETURN: k.ch = '\r'; break;
      case VK_ESCAPE: k.ch = 27; break;
      case VK_BACK: k.ch = 8; break;
      case VK_TAB: k.ch = '\t'; break;
      case VK_SPACE: k.ch = ' '; break;
      default: break;
    }
    return k;
  }
  k.ch = typed;
  return k;
}

}  // namespace zq::qt

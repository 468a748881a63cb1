// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Qt's key events as the program's keys: virtual key code, Shift/Alt/Ctrl
// and the Windows-1252 character.
#include <gtest/gtest.h>

#include "platform/qt/QtKeys.h"

namespace zq::qt {
namespace {

// Checks TranslateKey against a table in which each row pairs a Qt key, its modifiers and its text
// with the virtual key code, shift state and character expected from them. One loop feeds the
// inputs of every row to TranslateKey and compares the three results. The checks are EXPECTs
// labelled with the row's description, so a wrong row is named and the rows after it still run.
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
// Separates keys that are otherwise equal: Key_5 with the text "5" must give 101 with this
// modifier and '5', which is 53, without it.
constexpr Qt::KeyboardModifiers kPad = Qt::KeypadModifier;

TEST(QtKeys, TranslatesEveryKindOfKey) {
  const struct {
    const char* what;
    // Mostly a Qt::Key name, but a bare code point in some rows, such as 0x20AC for the euro sign.
    int key;
    Qt::KeyboardModifiers mods;
    // The event's text, empty if it has none. It does not settle the character alone: Delete
    // carries "\x7f" and must still give 0.
    const char* utf8;
    // 0 where no virtual key is expected, even if there is a character, as for a-umlaut. Plus and
    // equals share VK_OEM_PLUS, and an asterisk typed with Shift off the keypad counts as '8'.
    uint16_t vk;
    // Only Shift, Alt and Ctrl show up here; the keypad modifier leaves it at 0.
    TShiftState shift;
    // One Windows-1252 byte, so the euro sign is 0x80, or 0 for no character. Ctrl with a letter
    // gives the letter's place in the alphabet, 22 for V even without text, while Ctrl with a
    // digit, or Alt with a letter, gives 0. Text of two characters, or one that 1252 lacks, gives
    // 0 too, but U+2212 is taken as a plain '-'.
    char ch;
  } rows[] = {
      {"letter", Qt::Key_A, kNone, "a", 'A', 0, 'a'},
      {"capital", Qt::Key_A, Qt::ShiftModifier, "A", 'A', ssShift, 'A'},
      {"digit", Qt::Key_5, kNone, "5", '5', 0, '5'},
      {"keypad digit", Qt::Key_5, kPad, "5", 101, 0, '5'},
      {"keypad plus", Qt::Key_Plus, kPad, "+", VK_ADD, 0, '+'},
      {"keypad minus", Qt::Key_Minus, kPad, "-", VK_SUBTRACT, 0, '-'},
      {"keypad times", Qt::Key_Asterisk, kPad, "*", VK_MULTIPLY, 0, '*'},
      {"keypad divide", Qt::Key_Slash, kPad, "/", VK_DIVIDE, 0, '/'},
      {"keypad comma", Qt::Key_Comma, kPad, ",", VK_DECIMAL, 0, ','},
      {"keypad point", Qt::Key_Period, kPad, ".", VK_DECIMAL, 0, '.'},
      {"keypad Enter", Qt::Key_Enter, kPad, "\r", VK_RETURN, 0, '\r'},
      {"keypad Delete without Num Lock", Qt::Key_Delete, kPad, "", VK_DELETE, 0, 0},
      {"Return", Qt::Key_Return, kNone, "\r", VK_RETURN, 0, '\r'},
      {"Escape", Qt::Key_Escape, kNone, "\x1b", VK_ESCAPE, 0, 27},
      {"Backspace", Qt::Key_Backspace, kNone, "\b", VK_BACK, 0, 8},
      {"Tab", Qt::Key_Tab, kNone, "\t", VK_TAB, 0, '\t'},
      {"Space", Qt::Key_Space, kNone, " ", VK_SPACE, 0, ' '},
      {"Insert", Qt::Key_Insert, kNone, "", VK_INSERT, 0, 0},
      {"Delete with its DEL text", Qt::Key_Delete, kNone, "\x7f", VK_DELETE, 0, 0},
      {"F1", Qt::Key_F1, kNone, "", VK_F1, 0, 0},
      {"F10", Qt::Key_F10, kNone, "", VK_F10, 0, 0},
      {"F12", Qt::Key_F12, kNone, "", 123, 0, 0},
      {"Alt+F4", Qt::Key_F4, Qt::AltModifier, "", VK_F4, ssAlt, 0},
      {"Up", Qt::Key_Up, kNone, "", VK_UP, 0, 0},
      {"Down", Qt::Key_Down, kNone, "", VK_DOWN, 0, 0},
      {"Left", Qt::Key_Left, kNone, "", VK_LEFT, 0, 0},
      {"Right", Qt::Key_Right, kNone, "", VK_RIGHT, 0, 0},
      {"Page Up", Qt::Key_PageUp, kNone, "", VK_PRIOR, 0, 0},
      {"Page Down", Qt::Key_PageDown, kNone, "", VK_NEXT, 0, 0},
      {"Home", Qt::Key_Home, kNone, "", VK_HOME, 0, 0},
      {"End", Qt::Key_End, kNone, "", VK_END, 0, 0},
      {"plus with Shift", Qt::Key_Plus, Qt::ShiftModifier, "+", VK_OEM_PLUS, ssShift, '+'},
      {"plus of its own key", Qt::Key_Plus, kNone, "+", VK_OEM_PLUS, 0, '+'},
      {"equals", Qt::Key_Equal, kNone, "=", VK_OEM_PLUS, 0, '='},
      {"minus", Qt::Key_Minus, kNone, "-", VK_OEM_MINUS, 0, '-'},
      {"comma", Qt::Key_Comma, kNone, ",", VK_OEM_COMMA, 0, ','},
      {"point", Qt::Key_Period, kNone, ".", VK_OEM_PERIOD, 0, '.'},
      {"asterisk on the 8", Qt::Key_Asterisk, Qt::ShiftModifier, "*", '8', ssShift, '*'},
      {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, "\x03", 'C', ssCtrl, 3},
      {"Ctrl+V without text", Qt::Key_V, Qt::ControlModifier, "", 'V', ssCtrl, 22},
      {"Ctrl+Insert", Qt::Key_Insert, Qt::ControlModifier, "", VK_INSERT, ssCtrl, 0},
      {"Ctrl+Shift+C", Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, "\x03", 'C',
       ssCtrl | ssShift, 3},
      {"Ctrl+keypad plus", Qt::Key_Plus, Qt::ControlModifier | kPad, "+", VK_ADD, ssCtrl, 0},
      {"Ctrl+digit", Qt::Key_1, Qt::ControlModifier, "1", '1', ssCtrl, 0},
      {"Alt+letter", Qt::Key_E, Qt::AltModifier, "e", 'E', ssAlt, 0},
      {"Ctrl+Alt+letter", Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, "\x05", 'E',
       ssCtrl | ssAlt, 0},
      {"a-umlaut", Qt::Key_Adiaeresis, kNone, "\xC3\xA4", 0, 0, '\xE4'},
      {"euro sign", 0x20AC, kNone, "\xE2\x82\xAC", 0, 0, '\x80'},
      {"superscript two", Qt::Key_twosuperior, kNone, "\xC2\xB2", 0, 0, '\xB2'},
      {"a character 1252 lacks", Qt::Key_unknown, kNone, "\xE4\xB8\xAD", 0, 0, 0},
      {"a layout's minus sign", 0x2212, kNone, "\xE2\x88\x92", VK_OEM_MINUS, 0, '-'},
      {"two characters at once", Qt::Key_unknown, kNone, "ab", 0, 0, 0},
      {"Shift alone", Qt::Key_Shift, Qt::ShiftModifier, "", VK_SHIFT, ssShift, 0},
      {"Ctrl alone", Qt::Key_Control, Qt::ControlModifier, "", VK_CONTROL, ssCtrl, 0},
  };
  for (const auto& r : rows) {
    // Decoding turns the bytes C3 A4 into the single character a-umlaut, as a key event would
    // carry it.
    const QtKeyStroke k = TranslateKey(r.key, r.mods, QString::fromUtf8(r.utf8));
    EXPECT_EQ(k.vk, r.vk) << r.what;
    EXPECT_EQ(k.shift, r.shift) << r.what;
    EXPECT_EQ(k.ch, r.ch) << r.what;
  }
}

}  // namespace
}  // namespace zq::qt

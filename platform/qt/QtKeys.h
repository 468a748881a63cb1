// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Qt's key events as the program expects keys: a virtual key code with the
// Shift/Alt/Ctrl set, and the character the key types in Windows-1252.
#include <QString>
#include <Qt>
#include <cstdint>

#include "platform/Types.h"

namespace zq::qt {

struct QtKeyStroke {
  uint16_t vk = 0;  // 0: a key the program has no code for
  TShiftState shift = 0;
  char ch = 0;  // 0: the key types no character
};

QtKeyStroke TranslateKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);

// Qt's Shift, Alt and Ctrl as the program's shift state, for keys and the mouse.
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers);

}  // namespace zq::qt

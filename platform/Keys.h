// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The keyboard layout: which key, with which modifiers, types a character.
#include <cstdint>

#include "platform/Types.h"

namespace zq {

struct KeyStroke {
  uint16_t key = 0;  // virtual key code; 0 when no key types it
  TShiftState shift = 0;
  char ch = 0;  // the character the key press delivers
};

// A character typed on the keyboard (Windows-1252), as the desktop delivers it.
KeyStroke KeyForChar(char ch);
// The character a key with Ctrl delivers (Ctrl+C gives 3), or 0.
char CtrlChar(uint16_t key);

}  // namespace zq

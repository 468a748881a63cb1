// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Keys.h"

namespace zq {

// Turns a character into the key press that types it, with range tests for digits and letters and
// a switch for the rest, and a letter key into its control character.
KeyStroke KeyForChar(char ch) {
  const unsigned char c = static_cast<unsigned char>(ch);
  KeyStroke k;
  k.ch = ch;
  if (c >= '0' && c <= '9')
    k.key = c;
  else if (c >= 'a' && c <= 'z')
    k.key = static_cast<uint16_t>(c - 'a' + 'A');
  else if (c >= 'A' && c <= 'Z') {
    k.key = c;
    // Both cases share the capital's code: 'a' and 'A' give 65, and only the shift differs.
    k.shift = ssShift;
  } else {
    switch (c) {
      case '\r': k.key = VK_RETURN; break;
      case 27: k.key = VK_ESCAPE; break;
      case 8: k.key = VK_BACK; break;
      case '\t': k.key = VK_TAB; break;
      case ' ': k.key = VK_SPACE; break;
      case '+':
        k.key = VK_OEM_PLUS;
        k.shift = ssShift;
        break;
      case '=': k.key = VK_OEM_PLUS; break;
      case '-': k.key = VK_OEM_MINUS; break;
      case '*':
        k.key = '8';
        k.shift = ssShift;
        break;
      case '/': k.key = 191; break;
      case '.': k.key = VK_OEM_PERIOD; break;
      case ',': k.key = VK_OEM_COMMA; break;
      // The character stays in ch even though no key is found.
      default: k.key = 0; break;
    }
  }
  return k;
}

char CtrlChar(uint16_t key) {
  // 'Z' gives 90 - 65 + 1 = 26; a lower-case code such as 97 gives 0.
  if (key >= 'A' && key <= 'Z') return static_cast<char>(key - 'A' + 1);
  return 0;
}

}  // namespace zq

// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Windows-1252 at the program's edges: everything inside is 1252 bytes.
#include <string>
#include <string_view>

namespace zq::cp1252 {

// The Unicode code point of a byte. The five bytes 1252 leaves undefined map
// to the C1 controls of the same number, so every byte has a form.
char32_t ToUnicode(unsigned char byte);
// The byte of a code point, or -1 when 1252 has none.
int FromUnicode(char32_t cp);
// The byte that stands for a character coming in: its own; "-" for the
// minus signs and hyphens 1252 lacks; " " for the blanks it lacks; else -1.
// A number keeps its sign, and stops at a blank as it would at a space.
int Nearest(char32_t cp);

std::string ToUtf8(std::string_view bytes);
void AppendUtf8(std::string& out, std::string_view bytes);
// Text from outside the program: each character becomes its Nearest byte,
// and a character with none, or a byte that is not UTF-8, becomes "?". So
// nothing vanishes and no two pieces of text run together.
std::string FromUtf8(std::string_view utf8);

}  // namespace zq::cp1252

// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// UTF-8, read strictly: the one reader of the text that comes from outside
// the program (the desktop's clipboard, key scripts, fuzz inputs).
#include <cstddef>
#include <string>
#include <string_view>

namespace zq::utf8 {

struct Char {
  char32_t cp = 0;  // the code point; the byte itself when not valid
  size_t len = 1;   // bytes taken
  bool valid = true;
};

// The character that starts at byte at (which must lie inside s). A byte
// that does not start a well-formed character (a stray continuation, a cut
// sequence, an overlong form, a surrogate, a value past U+10FFFF) is a
// character of its own, one byte long and not valid, so a reader always
// moves on.
Char DecodeAt(std::string_view s, size_t at);

void Append(std::string& out, char32_t cp);

}  // namespace zq::utf8

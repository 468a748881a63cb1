// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Cp1252.h"

#include "platform/Utf8.h"

namespace zq::cp1252 {

namespace {
// 0x80..0x9F; zero marks the bytes without a character of their own.
constexpr char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

char32_t ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0 && kHigh[byte - 0x80] != 0) return kHigh[byte - 0x80];
  return byte;
}

int FromUnicode(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == cp && cp != 0) return 0x80 + i;
    if (kHigh[i] == 0 && cp == static_cast<char32_t>(0x80 + i)) return 0x80 + i;
  }
  return -1;
}

int Nearest(char32_t cp) {
  const int b = FromUnicode(cp);
  if (b >= 0) return b;
  // Minus sign, hyphen, non-breaking hyphen, figure dash, small and
  // full-width hyphen-minus: what spreadsheets and typeset text write.
  if (cp == 0x2212 || (cp >= 0x2010 && cp <= 0x2012) || cp == 0xFE63 || cp == 0xFF0D) return '-';
  // The typographic blanks: en to hair space, narrow no-break, medium
  // mathematical and ideographic space.
  if ((cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F || cp == 0x205F || cp == 0x3000) return ' ';
  return -1;
}

std::string ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  AppendUtf8(out, bytes);
  return out;
}

void AppendUtf8(std::string& out, std::string_view bytes) {
  for (unsigned char b : bytes) utf8::Append(out, ToUnicode(b));
}

std::string FromUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const utf8::Char c = utf8::DecodeAt(s, i);
    i += c.len;
    const int b = c.valid ? Nearest(c.cp) : -1;
    out += b >= 0 ? static_cast<char>(b) : '?';
  }
  return out;
}

}  // namespace zq::cp1252

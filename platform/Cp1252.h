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

std::string ToUtf8(std::string_view bytes);
// Converts UTF-8 text; characters without a 1252 form are dropped (ok set
// false), never turned into something else.
std::string FromUtf8(std::string_view utf8, bool* ok = nullptr);

}  // namespace zq::cp1252

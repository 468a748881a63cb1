#pragma once
// Windows-1252 text at the Qt edge: lines, captions, key characters and the
// clipboard are converted here and nowhere else.
#include <QString>
#include <string>

namespace zq::qt {

QString ToQString(const std::string& bytes);
// Characters without a 1252 form are dropped, never replaced by another.
std::string FromQString(const QString& text);
// The 1252 byte of one typed character, or 0 when it has none.
char CharFromQString(const QString& text);

}  // namespace zq::qt

#include "platform/qt/QtText.h"

#include <QList>

#include "platform/Cp1252.h"

namespace zq::qt {

QString ToQString(const std::string& bytes) {
  // Every 1252 character lies in the basic plane: one QChar a byte.
  QString s(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = s.data();
  for (unsigned char b : bytes) *out++ = QChar(static_cast<char16_t>(cp1252::ToUnicode(b)));
  return s;
}

std::string FromQString(const QString& text) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  for (char32_t cp : text.toUcs4()) {
    const int b = cp1252::FromUnicode(cp);
    if (b >= 0) out += static_cast<char>(b);
  }
  return out;
}

char CharFromQString(const QString& text) {
  const QList<uint> cps = text.toUcs4();
  if (cps.size() != 1) return 0;
  const int b = cp1252::FromUnicode(static_cast<char32_t>(cps.front()));
  return b > 0 ? static_cast<char>(b) : 0;
}

}  // namespace zq::qt

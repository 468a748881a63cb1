// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/qt/QtText.h"

#include <QByteArray>
#include <string_view>

#include "platform/Cp1252.h"
#include "platform/Utf8.h"

namespace zq::qt {

QString ToQString(std::string_view bytes) {
  // Every 1252 character lies in the basic plane: one QChar a byte.
  QString s(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = s.data();
  for (unsigned char b : bytes) *out++ = QChar(static_cast<char16_t>(cp1252::ToUnicode(b)));
  return s;
}

// Through UTF-8, so the desktop's text is read by the program's one reader.
std::string FromQString(const QString& text) {
  const QByteArray u = text.toUtf8();
  return cp1252::FromUtf8(std::string_view(u.constData(), static_cast<size_t>(u.size())));
}

char CharFromQString(const QString& text) {
  const QByteArray u = text.toUtf8();
  const std::string_view s(u.constData(), static_cast<size_t>(u.size()));
  if (s.empty()) return 0;
  const utf8::Char c = utf8::DecodeAt(s, 0);
  if (!c.valid || c.len != s.size()) return 0;
  const int b = cp1252::Nearest(c.cp);
  return b > 0 ? static_cast<char>(b) : 0;
}

}  // namespace zq::qt

// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Windows-1252 text at the Qt edge: lines, captions, key characters and the
// clipboard are converted here and nowhere else.
#include <QString>
#include <string>
#include <string_view>

namespace zq::qt {

QString ToQString(std::string_view bytes);
// A character without a 1252 form becomes its nearest ("-" for a minus
// sign, " " for a narrow blank) or "?", never nothing.
std::string FromQString(const QString& text);
// The 1252 byte of one typed character (a typed minus sign is "-"), or 0
// when it has none.
char CharFromQString(const QString& text);

}  // namespace zq::qt

// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Text utilities over 8-bit (Windows-1252) texts, positions counted from 1,
// and the program's three message boxes.
#include <cstdint>
#include <string>

namespace zq {

// 42 upper-case letters, then the 42 matching lower-case ones.
extern const std::string CaseLetters;
// Half of CaseLetters' length; set once by StartTextUtil at program start
// (lib/Modules.h).
int32_t& CaseLettersHalf();
void StartTextUtil();

void UpperCaseVar(std::string& text);
std::string UpperCaseText(const std::string& text);
std::string RepeatChar(char c, int32_t count);
std::string PadText(const std::string& text, char fill, int32_t width);
bool FindOccurrence(int32_t& position, const std::string& needle, const std::string& haystack,
                    int32_t count, int32_t start, bool caseSensitive);
std::string TrimLeading(const std::string& text);
bool SameTextNordic(const std::string& a, const std::string& b);
std::string CopyText(const std::string& text, int32_t from, int32_t count);
std::string CopyFrom(const std::string& text, int32_t from);
std::string FieldOf(const std::string& text, char delimiter, int32_t n);
std::string WordOf(const std::string& text, int32_t n);

// Message boxes through the application object (platform/Application.h).
int32_t ShowMessageText(const std::string& caption, const std::string& text, int32_t flags);
bool ShowError(const std::string& text);
bool AskConfirm(const std::string& caption, const std::string& text);

}  // namespace zq

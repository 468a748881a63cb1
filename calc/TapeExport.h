// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The tape on paper and in files: which lines leave, their text and CSV
// forms, and the texts of a printed page's header.
#include <functional>
#include <string>
#include <string_view>

#include "platform/Strings.h"
#include "platform/Types.h"

namespace zq {

// CSV with "," between fields and "." as the decimal mark, or with ";" and
// "," as a spreadsheet in the Finnish locale reads it.
enum class TTapeFormat : int { Text, Csv, CsvSemicolon };

struct TTapeSpan {
  int First = 0;
  int Count = 0;
};

// From the selected line to the end (the whole tape when none is selected),
// without the current line while it is empty.
TTapeSpan TapeOutputLines(const TStrings& tape, int selected);

// The lines as the tape shows them, UTF-8, each ending in LF.
std::string TapeAsText(const TStrings& tape, TTapeSpan span);
// RFC 4180 in UTF-8: the row "merkki,luku", then the mark and the number of
// every line that shows a number, without the padding; CR LF after each row.
// CsvSemicolon: ";" between the fields and "," in the numbers.
std::string TapeAsCsv(const TStrings& tape, TTapeSpan span, TTapeFormat format = TTapeFormat::Csv);

// The same bytes made a piece at a time, so that a long tape is never held
// twice: put gets pieces of some 64 KB in order and answers false to stop.
// False when put did.
using TTapePut = std::function<bool(std::string_view piece)>;
bool PutTape(const TStrings& tape, TTapeSpan span, TTapeFormat format, const TTapePut& put);

// ".csv" or ".txt" at the end of the name, in any case; otherwise fallback.
// A ".csv" name keeps a CSV fallback's separators.
TTapeFormat TapeFormatOf(const std::string& path, TTapeFormat fallback);
bool NamesTapeFormat(const std::string& path);

// "nauha-2026-12-22": a saved or printed tape's name, by the day.
std::string TapeFileStem(const TSystemTime& t);
// True for such a name of any day with this extension ("pdf").
bool IsTapeFileName(std::string_view name, std::string_view extension);
// "22.12.2026 klo 7.05": when the page was printed.
std::string PrintStamp(const TSystemTime& t);
// "sivu 3/15".
std::string PageLabel(int page, int pages);

}  // namespace zq

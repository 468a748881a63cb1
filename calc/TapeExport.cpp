// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The tape as text and as CSV, and the names and texts of a printed or
// saved tape.
#include "calc/TapeExport.h"

#include <algorithm>
#include <cstdio>

#include "calc/TapeLine.h"
#include "platform/Cp1252.h"

namespace zq {

namespace {

// The tape's bytes are Windows-1252. Bytes below 0x80 are the same in UTF-8, so a pure ASCII line
// is appended as it is, and one higher byte sends the whole line through the converter.
void AppendUtf8(std::string& out, std::string_view line) {
  bool ascii = true;
  for (unsigned char c : line) ascii = ascii && c < 0x80;
  if (ascii)
    out += line;
  else
    cp1252::AppendUtf8(out, line);
}

// The size is tested after a whole line has been added, so a piece passes 65536 bytes by at most
// its last line, and no line is split between two pieces. The 256 bytes reserved beyond it spare a
// regrowth for ordinary lines.
constexpr size_t kPiece = size_t{1} << 16;

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

// The field in UTF-8, its decimal point a comma when asked; quoted when it
// holds the separator, a quote or a line end.
void AppendCsvField(std::string& out, std::string_view field, char separator, bool comma) {
  // out already holds earlier fields and rows; from marks where this field begins, so that the
  // steps below change nothing before it.
  const size_t from = out.size();
  AppendUtf8(out, field);
  // The exchange comes before the test for quoting, which must see the final characters: with ';'
  // as separator 12.5 becomes 12,5 and stays unquoted.
  if (comma) std::replace(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), '.', ',');
  // made points into out's own buffer, so out must not change while it is read; the quoted form is
  // built aside and put in place last.
  const std::string_view made(out.data() + from, out.size() - from);
  bool plain = true;
  for (char c : made) plain = plain && c != separator && c != '"' && c != '\r' && c != '\n';
  if (plain) return;
  std::string quoted = "\"";
  for (char c : made) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  out.replace(from, std::string::npos, quoted);
}

bool PutText(const TStrings& tape, TTapeSpan span, const TTapePut& put) {
  std::string piece;
  piece.reserve(kPiece + 256);
  for (int i = span.First; i < span.First + span.Count; ++i) {
    AppendUtf8(piece, tape.View(i));
    piece += '\n';
    if (piece.size() >= kPiece) {
      if (!put(piece)) return false;
      piece.clear();
    }
  }
  // The remainder goes out here. An empty span never calls put and counts as success.
  return piece.empty() || put(piece);
}

bool PutCsv(const TStrings& tape, TTapeSpan span, TTapeFormat format, const TTapePut& put) {
  const bool semicolon = format == TTapeFormat::CsvSemicolon;
  const char separator = semicolon ? ';' : ',';
  std::string piece;
  piece.reserve(kPiece + 256);
  // The heading row is in the first piece, so even a span without numbers gives put something.
  piece = semicolon ? "merkki;luku\r\n" : "merkki,luku\r\n";
  for (int i = span.First; i < span.First + span.Count; ++i) {
    const TTapeLineView line = ViewTapeLine(tape.View(i));
    // Lines without a number give no row, so there can be fewer rows than span.Count.
    if (!line.HoldsNumber()) continue;
    AppendCsvField(piece, line.Mark, separator, false);
    piece += separator;
    AppendCsvField(piece, line.Number, separator, semicolon);
    piece += "\r\n";
    if (piece.size() >= kPiece) {
      if (!put(piece)) return false;
      piece.clear();
    }
  }
  return piece.empty() || put(piece);
}

// Only the letters of s are lowered, so suffix must be given in lower case.
bool EndsWithNoCase(const std::string& s, const char* suffix) {
  const std::string tail = std::string(suffix);
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    const char c = s[s.size() - tail.size() + i];
    if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != tail[i]) return false;
  }
  return true;
}

}  // namespace

TTapeSpan TapeOutputLines(const TStrings& tape, int selected) {
  const int count = tape.Count();
  int first = selected >= 0 && selected < count ? selected : 0;
  int end = count;
  // At most one blank line is dropped. With five lines, the last blank, selected 3 gives {3, 1}
  // and selected 4 gives {4, 0}. The test end > first also keeps an empty tape from being read at
  // -1.
  if (end > first && IsBlank(tape.View(end - 1))) --end;
  return {first, end - first};
}

bool PutTape(const TStrings& tape, TTapeSpan span, TTapeFormat format, const TTapePut& put) {
  return format == TTapeFormat::Text ? PutText(tape, span, put) : PutCsv(tape, span, format, put);
}

std::string TapeAsText(const TStrings& tape, TTapeSpan span) {
  // This put always answers true, so PutText's result carries no news.
  std::string out;
  PutText(tape, span, [&](std::string_view piece) {
    out += piece;
    return true;
  });
  return out;
}

std::string TapeAsCsv(const TStrings& tape, TTapeSpan span, TTapeFormat format) {
  std::string out;
  PutCsv(tape, span, format == TTapeFormat::Text ? TTapeFormat::Csv : format,
         [&](std::string_view piece) {
           out += piece;
           return true;
         });
  return out;
}

TTapeFormat TapeFormatOf(const std::string& path, TTapeFormat fallback) {
  if (EndsWithNoCase(path, ".csv"))
    return fallback == TTapeFormat::Text ? TTapeFormat::Csv : fallback;
  if (EndsWithNoCase(path, ".txt")) return TTapeFormat::Text;
  return fallback;
}

bool NamesTapeFormat(const std::string& path) {
  return EndsWithNoCase(path, ".csv") || EndsWithNoCase(path, ".txt");
}

std::string TapeFileStem(const TSystemTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "nauha-%04u-%02u-%02u", unsigned{t.wYear}, unsigned{t.wMonth},
                unsigned{t.wDay});
  return buf;
}

bool IsTapeFileName(std::string_view name, std::string_view extension) {
  constexpr std::string_view kShape = "nauha-0000-00-00.";
  // The lengths must agree first: that keeps substr and the loop's indexes within name. kShape
  // ends in the point, so extension comes without one, and its case must match.
  if (name.size() != kShape.size() + extension.size() || name.substr(kShape.size()) != extension)
    return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = name[i] >= '0' && name[i] <= '9';
    // A '0' in kShape stands for any digit and other characters for themselves; only the shape
    // counts, so month 99 passes too.
    if (kShape[i] == '0' ? !digit : name[i] != kShape[i]) return false;
  }
  return true;
}

std::string PrintStamp(const TSystemTime& t) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%u.%u.%u klo %u.%02u", unsigned{t.wDay}, unsigned{t.wMonth},
                unsigned{t.wYear}, unsigned{t.wHour}, unsigned{t.wMinute});
  return buf;
}

std::string PageLabel(int page, int pages) {
  return "sivu " + std::to_string(page) + "/" + std::to_string(pages);
}

}  // namespace zq

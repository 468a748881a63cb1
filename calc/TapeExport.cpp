// The tape as text and as CSV, and the names and texts of a printed or
// saved tape.
#include "calc/TapeExport.h"

#include <algorithm>
#include <cstdio>

#include "calc/TapeLine.h"
#include "platform/Cp1252.h"

namespace zq {

namespace {

void AppendUtf8(std::string& out, std::string_view line) {
  bool ascii = true;
  for (unsigned char c : line) ascii = ascii && c < 0x80;
  if (ascii)
    out += line;
  else
    out += cp1252::ToUtf8(line);
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

void AppendCsvField(std::string& out, const std::string& field, char separator) {
  const char special[] = {separator, '"', '\r', '\n', '\0'};
  if (field.find_first_of(special) == std::string::npos) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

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
  if (end > first && IsBlank(tape.View(end - 1))) --end;
  return {first, end - first};
}

std::string TapeAsText(const TStrings& tape, TTapeSpan span) {
  std::string out;
  out.reserve(static_cast<size_t>(span.Count) * 16);
  for (int i = span.First; i < span.First + span.Count; ++i) {
    AppendUtf8(out, tape.View(i));
    out += '\n';
  }
  return out;
}

std::string TapeAsCsv(const TStrings& tape, TTapeSpan span, TTapeFormat format) {
  const bool semicolon = format == TTapeFormat::CsvSemicolon;
  const char separator = semicolon ? ';' : ',';
  std::string out = semicolon ? "merkki;luku\r\n" : "merkki,luku\r\n";
  out.reserve(static_cast<size_t>(span.Count) * 12 + out.size());
  for (int i = span.First; i < span.First + span.Count; ++i) {
    TTapeLine line = ParseTapeLine(tape.View(i));
    if (!line.HoldsNumber()) continue;
    if (semicolon) std::replace(line.Number.begin(), line.Number.end(), '.', ',');
    AppendCsvField(out, cp1252::ToUtf8(line.Mark), separator);
    out += separator;
    AppendCsvField(out, line.Number, separator);
    out += "\r\n";
  }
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
  if (name.size() != kShape.size() + extension.size() || name.substr(kShape.size()) != extension)
    return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = name[i] >= '0' && name[i] <= '9';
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

// Printing the tape and saving it as text or CSV.
#include "calc/TapeExport.h"

#include <algorithm>
#include <cstdio>

#include "app/ZQLask_U.h"
#include "lib/TextUtil.h"
#include "platform/Cp1252.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Files.h"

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

// What the tape writes: a sign, digits, a decimal point and digits.
bool IsNumberText(const std::string& s) {
  size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0;
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9')
      digits = true;
    else if (s[i] == '.' && !point)
      point = true;
    else
      return false;
  }
  return digits;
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

std::string Folder(const std::string& path) {
  const size_t slash = path.find_last_of(files::PathDelim);
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string InFolder(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == files::PathDelim) return folder + name;
  return folder + files::PathDelim + name;
}

// A line is selected, and from it on something would leave.
bool SelectionLeavesLines(const TStrings& tape, int selected) {
  return selected >= 0 && selected < tape.Count() && TapeOutputLines(tape, selected).Count > 0;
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

bool SplitTapeLine(const std::string& line, std::string& mark, std::string& number) {
  // The number as the copy from the tape takes it: the first word after the
  // mark's two columns.
  number = WordOf(CopyFrom(line, 3), 1);
  if (!IsNumberText(number)) return false;
  mark = CopyText(line, 1, 2);
  while (!mark.empty() && mark.back() == ' ') mark.pop_back();
  return true;
}

std::string TapeAsCsv(const TStrings& tape, TTapeSpan span, TTapeFormat format) {
  const bool semicolon = format == TTapeFormat::CsvSemicolon;
  const char separator = semicolon ? ';' : ',';
  std::string out = semicolon ? "merkki;luku\r\n" : "merkki,luku\r\n";
  out.reserve(static_cast<size_t>(span.Count) * 12 + out.size());
  std::string mark, number;
  for (int i = span.First; i < span.First + span.Count; ++i) {
    if (!SplitTapeLine(std::string(tape.View(i)), mark, number)) continue;
    if (semicolon) std::replace(number.begin(), number.end(), '.', ',');
    AppendCsvField(out, cp1252::ToUtf8(mark), separator);
    out += separator;
    AppendCsvField(out, number, separator);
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

// ---- the commands

void TLaskinForm::MnTulostaClick(TObject*) {
  TSystemTime now;
  GetLocalTime(now);
  const TStrings& tape = ListBox->Items;
  const TTapeSpan span = TapeOutputLines(tape, -1);
  TPrintDialog d;
  d.Title = "Tulosta nauha";
  for (int i = span.First; i < span.First + span.Count; ++i) d.Lines.Add(tape.Strings(i));
  if (SelectionLeavesLines(tape, ListBox->ItemIndex())) d.SelectionStart = ListBox->ItemIndex();
  d.Font = ListBox->Font;
  d.HeaderLeft = Caption();
  d.HeaderMiddle = PrintStamp(now);
  d.PageLabel = PageLabel;
  d.ProgressText = "Tulostetaan nauhaa...";
  d.FileName = InFolder(DocumentsFolder(), TapeFileStem(now) + ".pdf");
  // What killed prints of earlier days left under their names: a print
  // sweeps only its own name's.
  files::RemoveStaleNewFiles(Folder(d.FileName),
                             [](std::string_view name) { return IsTapeFileName(name, "pdf"); });
  d.Execute();
}

void TLaskinForm::MnTallennaClick(TObject*) {
  TSystemTime now;
  GetLocalTime(now);
  TSaveDialog d;
  d.Title = "Tallenna nauha";
  // In the order of TTapeFormat.
  d.Types = {
      {"Teksti", "txt"}, {"CSV (pilkku, piste)", "csv"}, {"CSV (puolipiste, pilkku)", "csv"}};
  d.OptionCaption = "Vain valitusta rivist\xE4 alkaen";
  d.OptionEnabled = SelectionLeavesLines(ListBox->Items, ListBox->ItemIndex());
  // The folder and the type of the last save of this run, else the documents.
  d.TypeIndex = static_cast<int>(FExportFormat);
  const bool csv = FExportFormat != TTapeFormat::Text;
  const std::string folder = FExportFolder.empty() ? DocumentsFolder() : FExportFolder;
  d.FileName = InFolder(folder, TapeFileStem(now) + (csv ? ".csv" : ".txt"));
  if (!d.Execute()) return;
  const bool known = d.TypeIndex >= 0 && d.TypeIndex < static_cast<int>(d.Types.size());
  const TTapeFormat format =
      TapeFormatOf(d.FileName, known ? static_cast<TTapeFormat>(d.TypeIndex) : TTapeFormat::Text);
  ExportTape(d.FileName, format, d.OptionEnabled && d.OptionChecked);
  FExportFolder = Folder(d.FileName);
  FExportFormat = format;
}

void TLaskinForm::ExportTape(const std::string& path, TTapeFormat format, bool fromSelection) {
  if (const std::string theirs = files::OthersFileBehindLink(path); !theirs.empty()) {
    ShowError("Tiedosto " + path + " on linkki toisen k\xE4ytt\xE4j\xE4n tiedostoon " + theirs +
              ". P\xE4\xE4k\xE4ytt\xE4j\xE4n\xE4 sit\xE4 ei korvata; valitse toinen nimi.");
    return;
  }
  const TTapeSpan span = TapeOutputLines(ListBox->Items, fromSelection ? ListBox->ItemIndex() : -1);
  const std::string data = format == TTapeFormat::Text ? TapeAsText(ListBox->Items, span)
                                                       : TapeAsCsv(ListBox->Items, span, format);
  if (!files::WriteWholeFileAtomic(path, data)) throw EFCreateError(path);
}

}  // namespace zq

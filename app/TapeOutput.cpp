// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Printing the tape and saving it as text or CSV.
#include "app/ZQLask_U.h"
#include "calc/TapeExport.h"
#include "lib/TextUtil.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Files.h"

namespace zq {

namespace {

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

void TLaskinForm::MnTulostaClick(TObject*) {
  TSystemTime now;
  GetLocalTime(now);
  const TStrings& tape = ListBox->Items;
  const TTapeSpan span = TapeOutputLines(tape, -1);
  TPrintDialog d;
  d.Title = "Tulosta nauha";
  d.Lines = TStringsView(tape, span.First, span.Count);
  // The page ends with the corrections made in its lines that still stand;
  // then it prints a copy of its lines with them after the tape's.
  TStrings withCorrections;
  for (const TCorrection& c : FCorrections) {
    const int line = c.Line - 1;
    if (line < span.First || line >= span.First + span.Count || ListBox->Note(line).empty())
      continue;
    if (withCorrections.Count() == 0) {
      for (int i = span.First; i < span.First + span.Count; ++i)
        withCorrections.Add(tape.Strings(i));
      withCorrections.Add("");
    }
    // The tape's own text has no arrow: "->" stands for one.
    withCorrections.Add("Korjattu: rivi " + std::to_string(c.Line) + "  " + c.Old + " -> " + c.New +
                        ", " + PrintStamp(c.Time));
  }
  if (withCorrections.Count() > 0) d.Lines = TStringsView(withCorrections);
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
  // Written as it is made, through a new file that replaces the old only
  // when whole.
  files::AtomicWriter w(path);
  const bool written = w.Open() &&
                       PutTape(ListBox->Items, span, format,
                               [&](std::string_view piece) { return w.Write(piece); }) &&
                       w.Commit();
  if (!written) throw EFCreateError(path);
}

}  // namespace zq

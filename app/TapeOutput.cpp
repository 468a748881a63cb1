// Printing the tape and saving it as text or CSV.
#include "app/ZQLask_U.h"
#include "calc/TapeExport.h"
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

}  // namespace

void TLaskinForm::MnTulostaClick(TObject*) {
  TSystemTime now;
  GetLocalTime(now);
  const TStrings& tape = ListBox->Items;
  const TTapeSpan span = TapeOutputLines(tape, ListBox->ItemIndex());
  TPrintDialog d;
  d.Title = "Tulosta nauha";
  for (int i = span.First; i < span.First + span.Count; ++i) d.Lines.Add(tape.Strings(i));
  d.Font = ListBox->Font;
  d.HeaderLeft = Caption();
  d.HeaderMiddle = PrintStamp(now);
  d.PageLabel = PageLabel;
  d.ProgressText = "Tulostetaan nauhaa...";
  d.FileName = InFolder(DocumentsFolder(), TapeFileStem(now) + ".pdf");
  d.Execute();
}

void TLaskinForm::MnTallennaClick(TObject*) {
  TSystemTime now;
  GetLocalTime(now);
  TSaveDialog d;
  d.Title = "Tallenna nauha";
  d.Types = {{"Teksti", "txt"}, {"CSV", "csv"}};
  // The folder and the type of the last save of this run, else the documents.
  const bool csv = FExportFormat == TTapeFormat::Csv;
  d.TypeIndex = csv ? 1 : 0;
  const std::string folder = FExportFolder.empty() ? DocumentsFolder() : FExportFolder;
  d.FileName = InFolder(folder, TapeFileStem(now) + (csv ? ".csv" : ".txt"));
  if (!d.Execute()) return;
  const TTapeFormat format =
      TapeFormatOf(d.FileName, d.TypeIndex == 1 ? TTapeFormat::Csv : TTapeFormat::Text);
  ExportTape(d.FileName, format);
  FExportFolder = Folder(d.FileName);
  FExportFormat = format;
}

void TLaskinForm::ExportTape(const std::string& path, TTapeFormat format) {
  const TTapeSpan span = TapeOutputLines(ListBox->Items, ListBox->ItemIndex());
  const std::string data = format == TTapeFormat::Csv ? TapeAsCsv(ListBox->Items, span)
                                                      : TapeAsText(ListBox->Items, span);
  if (!files::WriteWholeFileAtomic(path, data)) throw EFCreateError(path);
}

}  // namespace zq

// The tape file, and the commands that move numbers between the tape, the
// entry line, the total line and the clipboard.
#include "app/ZQLask_U.h"
#include "lib/NumText.h"
#include "lib/ProgramFiles.h"
#include "lib/TextUtil.h"

namespace zq {

std::string TapeFileName;

void StartTape() { TapeFileName = ".log"; }
void EndTape() { TapeFileName.clear(); }

namespace {

bool HoldsPoint(const std::string& text) { return text.find('.') != std::string::npos; }

std::string NumberText(double v) { return FloatToText(1, DecimalsNeeded(v), v); }

}  // namespace

void ResolveTapeFileName() {
  // ".log" goes into the folder of the program's files (the name rule for a
  // leading dot). The general rules would first take a ".log" file or folder
  // in the working folder, and overwrite it.
  if (!TapeFileName.empty() && TapeFileName.front() == '.') {
    const std::string folder = DataFolderName.empty() ? ProgramFolder() : DataFolderName;
    TapeFileName = folder + BareFileName(files::ExecutablePath()) + TapeFileName;
  }
}

void TLaskinForm::LoadTape() {
  ResolveTapeFileName();
  FTapeUnreadable = false;
  if (!FileFound(TapeFileName)) return;
  try {
    ListBox->Items.LoadFromFile(TapeFileName);
  } catch (...) {
    // Its lines are still in it: never save the shown tape over them.
    FTapeUnreadable = true;
    throw;
  }
}

void TLaskinForm::ResumeTape() {
  ScrollTapeToEnd();
  ListBox->Items.Add("");
}

void TLaskinForm::SaveTape() {
  // A file that could not be read at start is left as it is; the next start
  // tries it again.
  if (FTapeUnreadable) return;
  ListBox->Items.SaveToFile(TapeFileName);
}

void TLaskinForm::ListBoxDblClick(TObject*) {
  const int index = ListBox->ItemIndex();
  if (index < 0) return;
  const std::string number = WordOf(CopyFrom(ListBox->Items.Strings(index), 3), 1);
  DropWaitingResult();
  Edit->SetText(number);
  FPointTyped = HoldsPoint(number);
}

void TLaskinForm::MnKopioilistastaClick(TObject* sender) { ListBoxDblClick(sender); }

void TLaskinForm::MnKopioiClick(TObject*) {
  const double v = TextToFloat(CopyFrom(SummaEdit->Text(), 3));
  SetClipboardText(NumberText(v));
}

void TLaskinForm::MnLiitaClick(TObject*) {
  const double v = TextToFloat(ClipboardText());
  const std::string number = NumberText(v);
  DropWaitingResult();
  Edit->SetText(number);
  FPointTyped = HoldsPoint(number);
}

void TLaskinForm::MnTyhjNauhaClick(TObject*) {
  DropWaitingResult();
  ListBox->Items.Clear();
  ListBox->Items.Add("");
  Edit->SetText("");
  FPointTyped = false;
  FSum = 0;
  SummaEdit->SetText("");
}

}  // namespace zq

// Correcting the tape: a line's number corrected or removed, and undo and
// redo, all as edits of the journal that every calculator event goes
// through. The window shows the lines that came out different.
#include <algorithm>

#include "app/ZQLask_U.h"
#include "lib/TextUtil.h"

namespace zq {

void TLaskinForm::StartJournal() {
  FJournal.Start(FCalculator, ListBox->Items.Count(),
                 [this](int line) { return ListBox->Items.Strings(line); });
}

bool TLaskinForm::JournalInStep() const {
  if (FJournal.Count() != ListBox->Items.Count()) return false;
  TCalculator a = FJournal.Value(), b = FCalculator;
  a.TapeLines = b.TapeLines = 0;
  return a == b;
}

TStepResult TLaskinForm::Record(const TCalcEvent& event) {
  // Something changed the tape or the value past the journal: it starts
  // again here rather than ever replay onto lines it does not know.
  if (!JournalInStep()) StartJournal();
  return FJournal.Record(event);
}

namespace {

// Every line the journal holds is the window's.
bool Matches(const TJournal& journal, const TStrings& tape) {
  for (int i = journal.FirstHeld(); i < journal.Count(); ++i)
    if (journal.Line(i).Text != tape.Strings(i)) return false;
  return true;
}

}  // namespace

void TLaskinForm::ShowEdit(const TJournalEdit& edit, bool marked) {
  if (edit.Result != TJournalEdit::TResult::Done) {
    if (!edit.Message.empty()) ShowError(edit.Message);
    return;
  }
  TStrings& tape = ListBox->Items;
  const int from = std::min(edit.FirstLine, tape.Count());
  const std::vector<std::string> now = FJournal.TapeFrom(from);
  const int count = from + static_cast<int>(now.size());
  for (int i = from; i < count; ++i) {
    const std::string& text = now[static_cast<size_t>(i - from)];
    if (i >= tape.Count()) {
      tape.Add(text);
      continue;
    }
    const std::string was = tape.Strings(i);
    if (was == text) continue;
    // A mark keeps what the line said before its first correction, and goes
    // when the line says it again.
    std::string note = ListBox->Note(i);
    const bool noted = !note.empty();
    if (!noted && marked) note = was;
    if (note == text) note.clear();
    tape.Put(i, text);
    if (noted || marked) ListBox->SetNote(i, note);
  }
  while (tape.Count() > count) {
    ListBox->SetNote(tape.Count() - 1, {});
    tape.Delete(tape.Count() - 1);
  }
  FCalculator = FJournal.Value();
  ShowCalculator();
}

void TLaskinForm::MnKorjaaClick(TObject*) {
  const int line = ListBox->ItemIndex();
  if (line < 0) return;
  if (!JournalInStep() || !Matches(FJournal, ListBox->Items)) StartJournal();
  const TJournalEdit check = FJournal.Check(line);
  if (check.Result != TJournalEdit::TResult::Done) {
    ShowError(check.Message);
    return;
  }
  const std::string old = FJournal.EnteredText(line);
  std::string text = old;
  if (!Application->Backend().EditLine(*ListBox, line, text)) return;
  const TJournalEdit edit = FJournal.Correct(line, text);
  ShowEdit(edit, true);
  if (edit.Result != TJournalEdit::TResult::Done) return;
  TCorrection c;
  c.Line = line + 1;
  c.Old = old;
  c.New = FJournal.EnteredText(line);
  GetLocalTime(c.Time);
  FCorrections.push_back(c);
}

void TLaskinForm::MnPoistaClick(TObject*) {
  const int line = ListBox->ItemIndex();
  if (line < 0) return;
  if (!JournalInStep() || !Matches(FJournal, ListBox->Items)) StartJournal();
  ShowEdit(FJournal.Remove(line), true);
}

void TLaskinForm::DeleteKey(TObject* sender) {
  // On the entry line Del does what it always did: nothing.
  if (ListBox->Focused()) MnPoistaClick(sender);
}

void TLaskinForm::MnKumoaClick(TObject*) {
  if (!JournalInStep() || !Matches(FJournal, ListBox->Items)) {
    StartJournal();
    return;
  }
  ShowEdit(FJournal.Undo(), false);
}

void TLaskinForm::MnTeeUudelleenClick(TObject*) {
  if (!JournalInStep() || !Matches(FJournal, ListBox->Items)) {
    StartJournal();
    return;
  }
  ShowEdit(FJournal.Redo(), false);
}

}  // namespace zq

// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Correcting the tape: a line's number corrected or removed, and undo and
// redo, all as edits of the journal that every calculator event goes
// through. The window shows the lines that came out different.
#include <algorithm>
#include <chrono>

#include "app/ZQLask_U.h"
#include "lib/TextUtil.h"

namespace zq {

namespace {

// Past this a correction shows its progress.
constexpr auto kQuietReplay = std::chrono::milliseconds(200);

// A correction's, removal's, undo's or redo's replay: its progress once it
// takes long, and its end.
class TEditProgress {
 public:
  explicit TEditProgress(TJournal& journal) : journal_(journal) {
    journal_.Progress = [this](size_t done, size_t total) {
      if (std::chrono::steady_clock::now() - start_ < kQuietReplay) return;
      shown_ = true;
      const size_t percent = total > 0 ? std::min<size_t>(99, done * 100 / total) : 0;
      Application->Backend().ShowProgress("Korjataan nauhaa...", static_cast<int>(percent));
    };
  }
  ~TEditProgress() {
    journal_.Progress = nullptr;
    if (shown_) Application->Backend().ShowProgress({}, -1);
  }
  TEditProgress(const TEditProgress&) = delete;
  TEditProgress& operator=(const TEditProgress&) = delete;

 private:
  TJournal& journal_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  bool shown_ = false;
};

}  // namespace

void TLaskinForm::StartJournal() { StartJournal(FJournal.Value()); }

void TLaskinForm::StartJournal(TCalculator value) {
  JournalStartedAgain();
  FJournal.Start(std::move(value), ListBox->Items.Count(),
                 [this](int line) { return ListBox->Items.Strings(line); });
}

namespace {

// The journal is started again where it does not hold the window's lines,
// out of a key's way.
[[gnu::noinline, gnu::cold]] void KeepInStep(TLaskinForm& form, const TCalcEvent& event,
                                             bool inStep) {
  // Something changed the tape or the value past the journal: it starts
  // again here rather than ever replay onto lines it does not know.
  if (!inStep) form.StartJournal();
  // An Ins copies the line the window shows; the journal's must be it.
  const TJournal& journal = form.Journal();
  if (event.Command == TCalcCommand::CopyFromTape && event.Number >= 0 &&
      event.Number < journal.Count() && journal.Line(event.Number).Text != event.Text)
    form.StartJournal();
}

}  // namespace

TStepOutput TLaskinForm::Record(const TCalcEvent& event) {
  const bool inStep = JournalInStep();
  if (!inStep || event.Command == TCalcCommand::CopyFromTape) [[unlikely]]
    KeepInStep(*this, event, inStep);
  return FJournal.RecordStep(event);
}

namespace {

// Every line the journal holds is the window's.
bool Matches(const TJournal& journal, const TStrings& tape) {
  for (int i = journal.FirstHeld(); i < journal.Count(); ++i)
    if (journal.Line(i).Text != tape.Strings(i)) return false;
  return true;
}

}  // namespace

void TLaskinForm::ShowEdit(const TJournalEdit& edit) {
  if (edit.Result != TJournalEdit::TResult::Done) {
    if (!edit.Message.empty()) ShowError(edit.Message);
    return;
  }
  TStrings& tape = ListBox->Items;
  const int from = std::min(edit.FirstLine, tape.Count());
  const int oldCount = tape.Count();
  std::vector<std::string> old, oldNotes;
  for (int i = from; i < oldCount; ++i) {
    old.push_back(tape.Strings(i));
    oldNotes.push_back(ListBox->Note(i));
    ListBox->SetNote(i, {});
  }
  const std::vector<std::string> now = FJournal.TapeFrom(from);
  const int count = from + static_cast<int>(now.size());
  // Lines a removal only moved up are not changed lines.
  const int moved = oldCount - count;
  auto oldAt = [&](int i) { return old[static_cast<size_t>(i - from)]; };
  for (int i = from; i < count; ++i) {
    const std::string& text = now[static_cast<size_t>(i - from)];
    int was = -1;
    if (i < oldCount && oldAt(i) == text)
      was = i;
    else if (i + moved >= from && i + moved < oldCount && oldAt(i + moved) == text)
      was = i + moved;
    // A mark keeps what the line said before its first correction, and
    // goes when the line says it again.
    std::string note;
    if (was >= 0) {
      note = oldNotes[static_cast<size_t>(was - from)];
    } else if (i < oldCount) {
      note = oldNotes[static_cast<size_t>(i - from)];
      if (note.empty() && edit.Corrected) note = oldAt(i);
    }
    if (note == text) note.clear();
    if (i >= oldCount)
      tape.Add(text);
    else if (oldAt(i) != text)
      tape.Put(i, text);
    if (!note.empty()) ListBox->SetNote(i, note);
  }
  while (tape.Count() > count) tape.Delete(tape.Count() - 1);
  ShowCalculator();
  JournalEdited();
}

void TLaskinForm::MnKorjaaClick(TObject*) {
  const int line = ListBox->ItemIndex();
  if (line < 0) return;
  FinishJournalLoad();
  if (!JournalInStep() || !Matches(FJournal, ListBox->Items)) StartJournal();
  const TJournalEdit check = FJournal.Check(line);
  if (check.Result != TJournalEdit::TResult::Done) {
    ShowError(check.Message);
    return;
  }
  const std::string old = FJournal.EnteredText(line);
  std::string text = old;
  // The editor opens over the line: in view.
  if (line < ListBox->TopIndex() || line >= ListBox->TopIndex() + ListBox->VisibleRows())
    ListBox->SetTopIndex(std::max(0, line - ListBox->VisibleRows() / 2));
  if (!Application->Backend().EditLine(*ListBox, line, text)) return;
  TJournalEdit edit;
  {
    TEditProgress progress(FJournal);
    edit = FJournal.Correct(line, text);
  }
  ShowEdit(edit);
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
  FinishJournalLoad();
  if (!JournalInStep() || !Matches(FJournal, ListBox->Items)) StartJournal();
  TJournalEdit edit;
  {
    TEditProgress progress(FJournal);
    edit = FJournal.Remove(line);
  }
  ShowEdit(edit);
}

void TLaskinForm::DeleteKey(TObject* sender) {
  // On the entry line Del does what it always did: nothing.
  if (ListBox->Focused()) MnPoistaClick(sender);
}

void TLaskinForm::MoveInJournal(TJournalEdit (TJournal::*move)()) {
  FinishJournalLoad();
  if (!JournalInStep() || !Matches(FJournal, ListBox->Items)) {
    StartJournal();
    return;
  }
  TJournalEdit edit;
  {
    TEditProgress progress(FJournal);
    edit = (FJournal.*move)();
  }
  ShowEdit(edit);
}

void TLaskinForm::MnKumoaClick(TObject*) { MoveInJournal(&TJournal::Undo); }

void TLaskinForm::MnTeeUudelleenClick(TObject*) { MoveInJournal(&TJournal::Redo); }

}  // namespace zq

// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's side of the calculator: each handler passes its event on to
// the value and shows what the step gave; keys with modifiers are looked up
// in the command table.
#include <algorithm>
#include <array>
#include <utility>

#include "app/ZQLask_U.h"
#include "lib/TextUtil.h"

namespace zq {

// Turns clicks and keys into calculator events and brings the window up to date with what each
// step gave. A menu click runs from PassCommand, which finds the command for the item, through
// EventOf, which adds clipboard or tape text, to Pass, which records the event and hands the
// output to ShowStep. Typed keys go through FormKeyPress instead, and key combinations end in a
// table entry's OnClick. The list box is changed line by line as the step says, while the entry,
// total and check marks are rewritten from the journal's value after it.
void TLaskinForm::ShowStep(TStepOutput& result) {
  TStrings& tape = ListBox->Items;
  for (const TShown& s : result.Shown) {
    switch (s.Kind) {
      case TShown::TKind::PutLine: tape.Put(s.Line, s.Text); break;
      case TShown::TKind::AddLine: tape.Add(s.Text); break;
      case TShown::TKind::DeleteLine:
        // The note goes first, while the index still names this line; after the Delete it would
        // name the next one.
        ListBox->SetNote(s.Line, {});
        tape.Delete(s.Line);
        break;
      case TShown::TKind::ClearTape:
        ListBox->ClearNotes();
        tape.Clear();
        break;
      case TShown::TKind::ErrorBox: ShowError(s.Text); break;
    }
  }
  ShowCalculator();
  if (result.CopyToClipboard) SetClipboardText(result.ClipboardText);
  // Thrown last, so that what a failed step did give is on the screen before the caller sees the
  // exception.
  if (result.Fault) std::rethrow_exception(result.Fault);
}

void TLaskinForm::SetCalculator(const TCalculator& value) {
  TCalculator given = value;
  // With the journal's own TapeLines put in, a different line count alone is no change and starts
  // no new journal.
  given.TapeLines = FJournal.Value().TapeLines;
  // The journal's own value keeps the journal, and what it can undo.
  if (!(given == FJournal.Value())) StartJournal(std::move(given));
  ShowCalculator();
}

void TLaskinForm::ShowCalculator() {
  const TCalculator& v = FJournal.Value();
  Edit->SetText(v.Entry);
  SummaEdit->SetText(v.Total);
  // The marks mirror the value, never the other way round.
  MnNauhalaskin->Checked = v.FTapeMode;
  // At most one of these five tests holds; a value outside -1 to 3 leaves all five unchecked.
  MnLiukuva->Checked = v.FDecimals == -1;
  MnN0->Checked = v.FDecimals == 0;
  MnN1->Checked = v.FDecimals == 1;
  MnN2->Checked = v.FDecimals == 2;
  MnN3->Checked = v.FDecimals == 3;
}

void TLaskinForm::Pass(const TCalcEvent& event) {
  TStepOutput result = Record(event);
  ShowStep(result);
}

bool TLaskinForm::EventOf(const TCommand& command, TCalcEvent& event) {
  // Arg goes in both as character and as number: 43 gives Key '+' and Number 43, and the command
  // decides which one counts.
  event = {command.Calc, static_cast<char>(command.Arg), command.Arg, {}};
  if (command.Calc == TCalcCommand::Paste) event.Text = ClipboardText();
  if (command.Calc == TCalcCommand::CopyFromTape) {
    const int index = ListBox->ItemIndex();
    if (index < 0) return false;
    event.Number = index;
    event.Text = ListBox->Items.Strings(index);
  }
  return command.Calc != TCalcCommand::None;
}

void TLaskinForm::PassCommand(const TMenuItem* item) {
  for (const TCommand& c : Commands()) {
    // The null test must come first: following a null member pointer is undefined.
    if (!c.Field || this->*c.Field != item) continue;
    TCalcEvent event;
    if (EventOf(c, event)) Pass(event);
    return;
  }
}

void TLaskinForm::ResetEngine() { Pass(TCalcEvent::Of(TCalcCommand::Reset)); }

void TLaskinForm::ScrollTapeToEnd() {
  const int itemHeight = ListBox->ItemHeight();
  if (itemHeight <= 0) return;
  // 20 lines in a box 160 high, each 16 high, give 20 - 10 = 10 as the top line. A tape shorter
  // than the box gives a negative number and the view stays.
  const int top = ListBox->Items.Count() - ListBox->Height() / itemHeight;
  if (top < 0) return;
  ListBox->SetTopIndex(top);
}

void TLaskinForm::FormKeyPress(TObject*, char& key) {
  TStepOutput result = RecordKey(TCalcEvent::Typed(key));
  // The step may change the key. This and Handled are read before ShowStep, which may throw the
  // step's fault.
  key = result.Typed;
  const bool handled = result.Handled;
  ShowStep(result);
  if (!handled) return;
  Edit->SetFocus();
  ScrollTapeToEnd();
}

void TLaskinForm::MnLiukuvaClick(TObject*) { PassCommand(MnLiukuva); }
void TLaskinForm::MnN0Click(TObject*) { PassCommand(MnN0); }
void TLaskinForm::MnN1Click(TObject*) { PassCommand(MnN1); }
void TLaskinForm::MnN2Click(TObject*) { PassCommand(MnN2); }
void TLaskinForm::MnN3Click(TObject*) { PassCommand(MnN3); }
void TLaskinForm::MnNeliojuuriClick(TObject*) { PassCommand(MnNeliojuuri); }
void TLaskinForm::MnPotenssiClick(TObject*) { PassCommand(MnPotenssi); }
void TLaskinForm::MnKaanteislukuClick(TObject*) { PassCommand(MnKaanteisluku); }
void TLaskinForm::MnEksponenttiClick(TObject*) { PassCommand(MnEksponentti); }
void TLaskinForm::MnLnClick(TObject*) { PassCommand(MnLn); }
void TLaskinForm::MnNauhalaskinClick(TObject*) { PassCommand(MnNauhalaskin); }
void TLaskinForm::ListBoxDblClick(TObject*) { PassCommand(MnKopioilistasta); }
void TLaskinForm::MnKopioilistastaClick(TObject* sender) { ListBoxDblClick(sender); }
void TLaskinForm::MnKopioiClick(TObject*) { PassCommand(MnKopioi); }
void TLaskinForm::MnLiitaClick(TObject*) { PassCommand(MnLiita); }
void TLaskinForm::MnTyhjNauhaClick(TObject*) { PassCommand(MnTyhjNauha); }

namespace {

// The table's keys in order of their codes, for a look-up on every key.
const std::vector<std::pair<int, const TCommand*>>& KeysOfCommands() {
  static const std::vector<std::pair<int, const TCommand*>> keys = [] {
    std::vector<std::pair<int, const TCommand*>> out;
    for (const TCommand& c : TLaskinForm::Commands())
      for (int k : c.Keys)
        if (k != 0) out.emplace_back(k, &c);
    // Sorting puts commands that share a code side by side, which both the binary search and the
    // loop in FormKeyDown need.
    std::sort(out.begin(), out.end());
    return out;
  }();
  return keys;
}

}  // namespace

void TLaskinForm::FormKeyDown(TObject*, uint16_t& key, TShiftState shift) {
  // Modifier sets match exactly; the key is never consumed here.
  if (shift & ~(ssShift | ssAlt | ssCtrl)) return;
  const int code = key | ((shift & ssShift) ? scShift : 0) | ((shift & ssCtrl) ? scCtrl : 0) |
                   ((shift & ssAlt) ? scAlt : 0);
  const auto& keys = KeysOfCommands();
  // Most keys are typed ones that no command has: one look and out.
  static const std::array<bool, 256> kUsed = [&keys] {
    std::array<bool, 256> used{};
    // Modifiers are masked off, so a marked key may still have no command for this combination;
    // the search below settles that.
    for (const auto& k : keys) used[static_cast<size_t>(k.first & 0xFF)] = true;
    return used;
  }();
  if (key > 0xFF || !kUsed[key]) return;
  auto it =
      std::lower_bound(keys.begin(), keys.end(), std::pair<int, const TCommand*>(code, nullptr));
  // Each command listed under the code runs, not just the first.
  for (; it != keys.end() && it->first == code; ++it) (this->*it->second->OnClick)(this);
}

void TLaskinForm::FontLargerKey(TObject*) { ChangeFontSize(1); }
void TLaskinForm::FontSmallerKey(TObject*) { ChangeFontSize(-1); }
void TLaskinForm::MenuKey(TObject*) { PopupMenu->Popup(Left() + Width() / 2, Top()); }
void TLaskinForm::TapeFocusKey(TObject*) { ListBox->SetFocus(); }
// The desktop's close request follows and asks the close query.
void TLaskinForm::ExitKey(TObject*) { FCanClose = ConfirmExit(); }

void TLaskinForm::ListBoxMouseDown(TObject*, TMouseButton button, TShiftState, int x, int y) {
  if (button != TMouseButton::mbRight) return;
  const TPoint p = ClientToScreen({x, y});
  PopupMenu->Popup(p.X, p.Y);
}

}  // namespace zq

// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The step, the tape's edits, and the one rule for an event that faults.
#include "calc/Calculator.h"

#include <new>
#include <utility>

#include "calc/CalcStep.h"

namespace zq {

// The first six entries are built in their slots, the seventh becomes more_[0]. size_ grows only
// once the entry exists, so a throw while making it leaves the list as it was and Clear never
// destroys an unmade slot. A later Append may move the entries on the heap, so a reference to one
// lasts only until then.
TShown& TShownList::Append() {
  if (size_ >= kInPlace) {
    TShown& shown = more_.emplace_back();
    ++size_;
    return shown;
  }
  TShown* shown = new (&inPlace_[size_].shown) TShown();
  ++size_;
  return *shown;
}

// Moves the later entries down by one, then drops the emptied last one where it lives. Of 7
// entries size_ becomes 6 and more_ loses its only one; of 6 it becomes 5 and slot 5 is destroyed
// by hand. index must be below size().
void TShownList::erase(size_t index) {
  for (size_t i = index; i + 1 < size_; ++i) (*this)[i] = std::move((*this)[i + 1]);
  --size_;
  if (size_ >= kInPlace)
    more_.pop_back();
  else
    inPlace_[size_].shown.~TShown();
}

void TShownList::Clear() noexcept {
  for (size_t i = 0; i < size_ && i < kInPlace; ++i) inPlace_[i].shown.~TShown();
  if (size_ > kInPlace) more_.clear();
  size_ = 0;
}

TShownList& TShownList::operator=(const TShownList& other) {
  if (this == &other) return *this;
  Clear();
  for (const TShown& s : other) Append() = s;
  return *this;
}

TShownList& TShownList::operator=(TShownList&& other) noexcept {
  if (this == &other) return *this;
  Clear();
  // Clear has ended the entries in these slots, so they are constructed anew, not assigned to.
  for (size_t i = 0; i < other.size_ && i < kInPlace; ++i)
    new (&inPlace_[i].shown) TShown(std::move(other.inPlace_[i].shown));
  more_ = std::move(other.more_);
  size_ = other.size_;
  other.Clear();
  return *this;
}

void Advance(TCalculator& value, const TCalcEvent& event, TStepOutput& out) {
  // Most events are typed digits, which only grow the entry: with the room
  // there, nothing can fault, and the step is KeyPress's own for a digit.
  const char key = event.Key;
  std::string& entry = value.Entry;
  // Spare capacity means the append cannot allocate, so this path needs no TCalcBefore.
  if (event.Command == TCalcCommand::Key && key >= '0' && key <= '9' &&
      entry.size() < entry.capacity()) {
    out.Typed = key;
    value.DropWaitingResult();
    entry += key;
    out.Handled = true;
    return;
  }
  TCalcBefore before(value);
  try {
    TCalcStep(value, out, before).Run(event);
  } catch (...) {
    out.Fault = std::current_exception();
    KeepOnFault(before, value, out);
  }
}

TStepResult Step(const TCalculator& value, const TCalcEvent& event) {
  TStepResult result(value);
  Advance(result.Value, event, result);
  return result;
}

void KeepOnFault(const TCalcBefore& before, TCalculator& v, TStepOutput& result) {
  // A line taken away to make room for one that never came comes back.
  bool written = false;
  // Going backwards, a deletion is undone only if no line was put or added after it; an error box
  // does not count. With 5 lines, a deletion and then a fault leave TapeLines at 4, and this makes
  // it 5 again. Erasing at i moves only entries already looked at.
  for (size_t i = result.Shown.size(); i-- > 0;) {
    const TShown::TKind kind = result.Shown[i].Kind;
    if (kind == TShown::TKind::PutLine || kind == TShown::TKind::AddLine) {
      written = true;
    } else if (kind == TShown::TKind::DeleteLine && !written) {
      result.Shown.erase(i);
      ++v.TapeLines;
      // If a line was written after the deletion, FResultLine stays -1 while FResultWaiting comes
      // back: the next key still takes the operand but deletes no line for it.
      v.FResultLine = before.FResultLine;
    }
  }
  // Without KeepText the saved texts are empty, and copying them would wipe the entry.
  if (before.TextKept) {
    v.Entry = before.Entry;
    v.Total = before.Total;
  }
  v.FPointTyped = before.FPointTyped;
  v.FOperator = before.FOperator;
  v.FPrevOperator = before.FPrevOperator;
  v.FLastKey = before.FLastKey;
  v.FLastOperand = before.FLastOperand;
  v.FResultWaiting = before.FResultWaiting;
  v.FDecimals = before.FDecimals;
  v.FTapeMode = before.FTapeMode;
  result.Handled = false;
  result.CopyToClipboard = false;
  result.ClipboardText.clear();
}

void TCalcStep::KeepText() {
  // The first call in an event wins, as a later one could save texts already changed. The flag is
  // set last, so a copy that throws is never put back half done.
  if (before_.TextKept) return;
  before_.Entry = v.Entry;
  before_.Total = v.Total;
  before_.TextKept = true;
}

void TCalcStep::Run(const TCalcEvent& e) {
  switch (e.Command) {
    case TCalcCommand::None: break;
    case TCalcCommand::Key: KeyPress(e.Key); break;
    case TCalcCommand::Operator: ProcessOperatorKey(e.Key); break;
    case TCalcCommand::Decimals: v.SetDecimals(e.Number); break;
    case TCalcCommand::ToggleMode: v.FTapeMode = !v.FTapeMode; break;
    case TCalcCommand::SetMode: v.FTapeMode = e.Number == 1; break;
    case TCalcCommand::CopyFromTape:
      KeepText();
      CopyFromTape(e.Text);
      break;
    case TCalcCommand::CopyTotal: CopyTotal(); break;
    case TCalcCommand::Paste:
      KeepText();
      Paste(e.Text);
      break;
    case TCalcCommand::ClearTape:
      KeepText();
      ClearTape();
      break;
    case TCalcCommand::Reset:
      KeepText();
      ResetEngine();
      break;
    case TCalcCommand::Resume: AddLine(""); break;
    case TCalcCommand::Restart: {
      const int lines = v.TapeLines;
      v = TCalculator();
      // The window's lines stay, so the count must too: at 0 the next PutCurrentLine would add a
      // line instead of replacing the last.
      v.TapeLines = lines;
      break;
    }
  }
}

void TCalcStep::Record(TShown::TKind kind, int line, std::string&& text) {
  TShown& shown = r_.Shown.Append();
  shown.Kind = kind;
  shown.Line = line;
  shown.Text = std::move(text);
}

void TCalcStep::PutLine(int line, std::string&& text) {
  Record(TShown::TKind::PutLine, line, std::move(text));
}

void TCalcStep::AddLine(std::string&& text) {
  Record(TShown::TKind::AddLine, v.TapeLines, std::move(text));
  ++v.TapeLines;
}

void TCalcStep::DeleteLine(int line) {
  Record(TShown::TKind::DeleteLine, line, std::string());
  --v.TapeLines;
}

void TCalcStep::PutCurrentLine(std::string&& text) {
  // Only the last line changes hands: a long tape is never copied.
  if (v.TapeLines == 0)
    AddLine(std::move(text));
  else
    PutLine(v.TapeLines - 1, std::move(text));
}

void TCalcStep::ShowError(const std::string& text) {
  Record(TShown::TKind::ErrorBox, 0, std::string(text));
}

void TCalcStep::ClearLines() {
  Record(TShown::TKind::ClearTape, 0, std::string());
  v.TapeLines = 0;
}

}  // namespace zq

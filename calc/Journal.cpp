// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The journal: events, the lines they changed, snapshots of the value, and
// the edits a correction, a removal, an undo and a redo make of them.
#include "calc/Journal.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <stdexcept>
#include <utility>

#include "calc/TapeLine.h"
#include "lib/TextUtil.h"

namespace zq {

namespace {

// Keeps a calculator's value, its tape and the list of events in step. A new event comes in
// through RecordOther, is advanced by Play, has its shown lines written by the ApplyShown family
// and is then appended. A snapshot is taken before the first event of each block of
// kSnapshotEvery, and undo records remember the lines that later events overwrote, deleted or
// cleared. RollBackTo unwinds those records to a snapshot and replays up to the wanted event;
// Rewrite builds corrections, undo and redo on that. Start has to come before events, since it
// replaces the whole state.
constexpr int64_t kGone = -2;  // an Ins of a line that an edit took away

// Reached only for bytes of 0x80 and up, so plain ASCII keys build no string.
[[gnu::noinline]] char UpperCaseChar(char key) { return UpperCaseText(std::string(1, key))[0]; }

// As the engine reads a typed key: ASCII without a string.
inline char TypedChar(char key) {
  if (key >= 'a' && key <= 'z') return static_cast<char>(key - 'a' + 'A');
  if (static_cast<unsigned char>(key) < 0x80) return key;
  return UpperCaseChar(key);
}

// A number as the entry's own keys can type it.
bool IsEntryText(const std::string& s) {
  // One point of either kind is let through and a minus only in front: "-12,5" passes, while
  // "1.234,5" and "12-" are refused.
  bool digit = false, point = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if ((c == '.' || c == ',') && !point) {
      point = true;
    } else if (!(c == '-' && i == 0)) {
      return false;
    }
  }
  // Without a digit nothing was entered, so "", "-" and "." are refused.
  return digit;
}

// The type of a held exception can be reached only by throwing it again. The pointer must not be
// null; NoteFault tests it first. Something that is not a std::exception gives an empty message.
std::string FaultMessage(const std::exception_ptr& fault) {
  try {
    std::rethrow_exception(fault);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return {};
  }
}

}  // namespace

TJournal::TKeyKind TJournal::KindOf(char key) {
  const char c = TypedChar(key);
  const bool op = c == 13 || c == '*' || c == '+' || c == '/' || c == '=' || IsFunctionKey(c);
  // A minus is the one key that both builds an entry and may take it, so it is a Builder with
  // Takes set. Check therefore looks at it separately.
  if ((c >= '0' && c <= '9') || c == '.' || c == ',' || c == 8 || c == '-')
    return {TRole::Builder, c == '-'};
  return {op || c == 27 ? TRole::Other : TRole::Neutral, op};
}

// The lookup behind KeyBits, filled from KindOf so the two cannot disagree. The role sits in the
// low two bits: '+' is 2 + 4 + 8 = 14, '-' is 0 + 4 + 8 = 12, and a neutral key is 1, without the
// kept bit.
const std::array<uint8_t, 256> TJournal::kKeys = [] {
  std::array<uint8_t, 256> keys;
  for (size_t i = 0; i < keys.size(); ++i) {
    const TKeyKind k = KindOf(static_cast<char>(i));
    keys[i] = static_cast<uint8_t>(static_cast<uint8_t>(k.Role) | (k.Takes ? kTakesBit : 0) |
                                   (k.Role != TRole::Neutral ? kKeptBit : 0));
  }
  return keys;
}();

TJournal::TRole TJournal::RoleOf(TCalcCommand command, char key) {
  switch (command) {
    case TCalcCommand::Key: return KeyKind(key).Role;
    case TCalcCommand::Paste:
    case TCalcCommand::CopyFromTape: return TRole::Builder;
    case TCalcCommand::None:
    case TCalcCommand::Decimals:
    case TCalcCommand::ToggleMode:
    case TCalcCommand::SetMode:
    case TCalcCommand::CopyTotal:
    case TCalcCommand::Resume: return TRole::Neutral;
    // A command not listed above stops a correction from moving past it, so a new one is a barrier
    // until it is given a role here.
    default: return TRole::Other;
  }
}

void TJournal::Start(TCalculator value, int count, TLineReader reader, size_t limit) {
  *this = TJournal();
  FValue = std::move(value);
  // At least two whole blocks, 512 events, so that Trim can drop a block and still leave one.
  FLimit = std::max(limit, 2 * kSnapshotEvery);
  FBase = count;
  FCount = count;
  FReader = std::move(reader);
  FValue.TapeLines = count;
  // The entry was begun before event 0. kEntryBefore is below any FFirst, so Check reports the
  // line it goes into as too old.
  if (!FValue.Entry.empty()) FEntryFrom = kEntryBefore;
}

void TJournal::OpenQuiet() {
  FQuietEnd = 0;
  const size_t next = FEvents.size();
  // The next event's block has its snapshot, and the block's first event
  // is behind: the stretch ends where the next snapshot falls due.
  if (!FSound || FEditing || !FRedoable.empty() || next % kSnapshotEvery == 0 ||
      FSnapshots.size() != next / kSnapshotEvery + 1)
    return;
  // With 300 events kept, the stretch runs to place 512, or to FLimit if that is lower.
  FQuietEnd = std::min(next / kSnapshotEvery * kSnapshotEvery + kSnapshotEvery, FLimit);
  // For the same 300 events and FFirst 0 this is 256 * 8 = 2048: a line with a smaller writer
  // needs an undo record before it is overwritten.
  FQuietOlder = (FFirst + static_cast<int64_t>(next / kSnapshotEvery * kSnapshotEvery)) * 8;
}

TJournal::THeld TJournal::HeldOf(std::string_view text) {
  THeld h;
  h.TextSize = static_cast<uint32_t>(text.size());
  h.Text = FText.Store(text);
  return h;
}

// Moves the texts still held into fresh chunks and points their holders there. Whatever keeps a
// THeld past this call must be walked here, or its pointer would dangle once old is freed at the
// end.
void TJournal::Compact() {
  TTextChunks old;
  old.swap(FText);
  auto move = [&](const char*& at, uint32_t size) {
    if (size != 0) at = FText.Store({at, size});
  };
  auto moveAll = [&](TBlocks<THeld>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
      THeld& h = lines[i];
      move(h.Text, h.TextSize);
    }
  };
  moveAll(FLines);
  moveAll(FOldLines);
  for (TBlocks<THeld>& lines : FCleared) moveAll(lines);
  // The threshold grows with what is held, so compaction does not run again at once: with 3 MiB
  // still stored, the next one waits for 7 MiB.
  FCompactAt = 2 * FText.Stored() + (1 << 20);
}

std::string TJournal::TextOf(int line) const {
  if (line < FBase) return FReader(line);
  const THeld& h = FLines[static_cast<size_t>(line - FBase)];
  return std::string(View(h.Text, h.TextSize));
}

TJournalLine TJournal::Line(int line) const {
  if (line < FBase) return {FReader(line), -1, -1};
  const THeld& h = FLines[static_cast<size_t>(line - FBase)];
  return {std::string(View(h.Text, h.TextSize)), h.Writer, h.EntryFrom};
}

std::vector<std::string> TJournal::TapeFrom(int line) const {
  std::vector<std::string> tape;
  for (int i = std::max(line, 0); i < Count(); ++i) tape.push_back(TextOf(i));
  return tape;
}

std::vector<std::string> TJournal::Tape() const { return TapeFrom(0); }

// Brings the window's lines from line up to FBase into the journal, with writer -1, so they can be
// changed and put back. With FBase 100, Hold(97) reads 97, 98 and 99. The count stays as it was,
// and a line already held costs nothing.
void TJournal::Hold(int line) {
  if (line >= FBase) return;
  std::vector<THeld> older;
  older.reserve(static_cast<size_t>(FBase - line));
  for (int i = line; i < FBase; ++i) older.push_back(HeldOf(FReader(i)));
  // The reader has been called for all the lines by now, so a throw from it leaves FLines and
  // FBase agreeing.
  FLines.prepend(std::move(older));
  FBase = line;
}

// Gives -1 for a writer no held line has, which is how kGone ends up as a missing line.
int TJournal::FindLine(int64_t writer) const {
  // Lines are written at the end, so their writers rise down the tape.
  size_t lo = 0, hi = FLines.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (FLines[mid].Writer < writer)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < FLines.size() && FLines[lo].Writer == writer) return FBase + static_cast<int>(lo);
  // A put can give a line higher up a newer writer, which breaks the rising order. A miss of the
  // binary search is therefore settled by a scan from the end.
  for (size_t i = FLines.size(); i-- > 0;)
    if (FLines[i].Writer == writer) return FBase + static_cast<int>(i);
  return -1;
}

uint8_t TJournal::ApplyAllShown(const TShownList& shown, int64_t number, int64_t entryFrom,
                                int added) {
  // Rounds down to the first event of the block: number 300 with FFirst 0 gives 300 - 44 = 256.
  const int64_t blockStart = number - (number - FFirst) % static_cast<int64_t>(kSnapshotEvery);
  return ApplyShownFrom(shown, 0, number, blockStart, entryFrom, added);
}

uint8_t TJournal::ApplyShownFrom(const TShownList& shown, size_t from, int64_t number, int added) {
  const int64_t blockStart = number - (number - FFirst) % static_cast<int64_t>(kSnapshotEvery);
  return ApplyShownFrom(shown, from, number, blockStart, -1, added);
}

uint8_t TJournal::ApplyShownFrom(const TShownList& shown, size_t from, int64_t number,
                                 int64_t blockStart, int64_t entryFrom, int added) {
  // A start past the first change means lines were already written by the caller, so the tape has
  // changed whatever follows.
  uint8_t flags = from > 0 ? kTapeChanged : 0;
  int64_t writer = number * 8 + static_cast<int64_t>(std::min<size_t>(from, 7));
  const int64_t lastWriter = number * 8 + 7;
  const size_t n = shown.size();
  for (size_t i = from; i < n; ++i) {
    const TShown& s = shown[i];
    THeld* line = nullptr;
    switch (s.Kind) {
      case TShown::TKind::AddLine:
        Touch(FCount);
        ++FCount;
        line = &FLines.emplace_back();
        break;
      case TShown::TKind::PutLine:
        Touch(s.Line);
        // A line this same event added needs no old state: rolling back drops it by the line
        // count.
        if (s.Line >= added) {
          line = &At(s.Line);
        } else {
          if (s.Line < FBase) Hold(s.Line);
          line = &At(s.Line);
          // A line written since the last snapshot needs no record: the
          // same event's, or an earlier one's in the same block.
          if (line->Writer < 0 || line->Writer / 8 < blockStart) {
            // Saved before the line is overwritten. Each Put or Delete record has one entry in
            // FOldLines, pushed in the same order; RollBackTo and Trim pair them by counting
            // alone.
            FOldLines.push_back(*line);
            FUndo.push_back({TUndoRecord::TKind::Put, s.Line, FCount});
          }
        }
        break;
      case TShown::TKind::DeleteLine:
        flags |= kTapeChanged;
        // The line must be held before it is erased, both for the index below and so that its old
        // state can be kept.
        Hold(s.Line);
        FOldLines.push_back(At(s.Line));
        FLines.erase(static_cast<size_t>(s.Line - FBase));
        --FCount;
        // Lines from here on are no longer the event's own.
        added = std::numeric_limits<int>::max();
        Touch(s.Line);
        FUndo.push_back({TUndoRecord::TKind::Delete, s.Line, FCount});
        continue;
      case TShown::TKind::ClearTape:
        flags |= kTapeChanged;
        // The whole tape has to be held before it is cleared, or the window's part could not be
        // restored. FBase is 0 from here on.
        Hold(0);
        FCleared.push_back(std::move(FLines));
        FLines.clear();
        FCount = 0;
        added = std::numeric_limits<int>::max();
        Touch(0);
        FUndo.push_back({TUndoRecord::TKind::Clear, 0, 0});
        continue;
      // An error box writes no line, so it uses up neither a writer nor the entry.
      case TShown::TKind::ErrorBox: flags |= kErred; continue;
    }
    flags |= kTapeChanged;
    const auto size = static_cast<uint32_t>(s.Text.size());
    line->TextSize = size;
    if (size != 0) line->Text = FText.Store(s.Text);
    line->Writer = writer;
    if (writer < lastWriter) ++writer;
    // The entry goes into the event's first line.
    line->EntryFrom = entryFrom;
    entryFrom = -1;
  }
  return flags;
}

void TJournal::EndChange() {
  FEditing = false;
  if (FText.Filled() > FCompactAt) Compact();
}

void TJournal::BeginEdit() {
  FQuietEnd = 0;
  // Starts past the last line; each Touch can only lower it, and the edit returns it as FirstLine.
  FLowest = Count();
  FEditing = true;
  FReplayed = 0;
  FToReplay = FEvents.size();
}

void TJournal::KeepWithExtra(const TCalcEvent& event, int64_t copiedWriter, uint8_t flags) {
  // Extras are numbered on from FExtraFirst, not by place, so kept events stay right when Trim
  // drops the oldest. With FExtraFirst 5 and three extras held, the new one is number 8, found at
  // FExtras[3].
  const TKept k{static_cast<int32_t>(FExtraFirst + static_cast<uint32_t>(FExtras.size())),
                event.Command, event.Key, static_cast<uint8_t>(flags | kExtra)};
  FExtras.push_back({event.Number, copiedWriter, event.Text});
  FEvents.push_back(k);
}

TJournalEvent TJournal::Unpack(const TKept& k, const TExtra* x) const {
  TJournalEvent e;
  e.Event.Command = k.Command;
  e.Event.Key = k.Key;
  e.Event.Number = k.Number;
  if (x) {
    e.Event.Number = x->Number;
    e.Event.Text = x->Text;
    e.CopiedWriter = x->CopiedWriter;
  }
  e.Erred = (k.Flags & kErred) != 0;
  e.TapeChanged = (k.Flags & kTapeChanged) != 0;
  return e;
}

// For events still in FEvents only: those in a run count their extras from the run's own start and
// go through ExtraOf.
TJournalEvent TJournal::Unpack(const TKept& k) const {
  return Unpack(
      k, (k.Flags & kExtra) ? &FExtras[static_cast<uint32_t>(k.Number) - FExtraFirst] : nullptr);
}

TJournalEvent TJournal::Event(size_t i) const { return Unpack(FEvents[i]); }

const TJournal::TExtra* TJournal::ExtraOf(const TRun& run, size_t i) {
  const TKept& k = run[i];
  return (k.Flags & kExtra) ? &run.Extras[static_cast<size_t>(k.Number)] : nullptr;
}

int64_t TJournal::CopiedWriterOf(const TRun& run, size_t i) {
  const TExtra* x = ExtraOf(run, i);
  return x ? x->CopiedWriter : -1;
}

void TJournal::TakeEventsFrom(size_t i, TRun& run) {
  run.Events.clear();
  run.Events.reserve(FEvents.size() - i);
  for (size_t j = i; j < FEvents.size(); ++j) run.Events.push_back(FEvents[j]);
  run.Extras.clear();
  run.From = 0;
  uint32_t first = 0;
  for (TKept& k : run.Events) {
    if (!(k.Flags & kExtra)) continue;
    const uint32_t at = static_cast<uint32_t>(k.Number) - FExtraFirst;
    // Extras stand in the order of their events, so the first one met begins a tail that belongs
    // wholly to the taken events. It moves in one go, and FExtras is cut there.
    if (run.Extras.empty()) {
      first = at;
      run.Extras.assign(std::make_move_iterator(FExtras.begin() + at),
                        std::make_move_iterator(FExtras.end()));
      FExtras.resize(at);
    }
    // With FExtraFirst 10, taken extras 14 and 16 are places 4 and 6, and become 0 and 2 in the
    // run.
    k.Number = static_cast<int32_t>(at - first);
  }
  FEvents.resize(i);
}

// A replayed event, inline in the loops of a replay.
[[gnu::always_inline]] inline uint8_t TJournal::Play(const TRun& run, size_t i,
                                                     int64_t copiedWriter, TFault* fault,
                                                     bool counterpartErred) {
  const TKept& k = run[i];
  TCalcEvent e{k.Command, k.Key, k.Number, {}};
  if (const TExtra* x = ExtraOf(run, i)) {
    e.Number = x->Number;
    e.Text = x->Text;
  }
  TStepOutput out;
  return Play(e, copiedWriter, fault, counterpartErred, out);
}

void TJournal::Play(const TCalcEvent& event, int64_t copiedWriter, TFault* fault,
                    bool counterpartErred) {
  TStepOutput out;
  Play(event, copiedWriter, fault, counterpartErred, out);
}

uint8_t TJournal::Play(const TCalcEvent& event, int64_t copiedWriter, TFault* fault,
                       bool counterpartErred, TStepOutput& r) {
  return Play(FEvents.size(), event, copiedWriter, fault, counterpartErred, r);
}

// Called before the event is played, so snapshot n is the state just before event place n *
// kSnapshotEvery, and the undo records from UndoFrom on belong to that event and later ones.
void TJournal::TakeSnapshot() {
  FSnapshots.push_back({FValue, FEntryFrom, static_cast<uint32_t>(FUndo.size()), FCount});
}

void TJournal::NoteFault(TFault& fault, int line, const TStepOutput& r) {
  fault.Any = true;
  fault.Line = line;
  fault.Message = "";
  for (const TShown& s : r.Shown)
    if (s.Kind == TShown::TKind::ErrorBox && fault.Message.empty()) fault.Message = s.Text;
  // An exception's own message takes the place of an error box's text.
  if (r.Fault) fault.Message = FaultMessage(r.Fault);
}

uint8_t TJournal::Play(size_t count, const TCalcEvent& event, int64_t copiedWriter, TFault* fault,
                       bool counterpartErred, TStepOutput& r) {
  if (FEditing && Progress && ++FReplayed % 4096 == 0) Progress(FReplayed, FToReplay);
  if (event.Command != TCalcCommand::CopyFromTape)
    return PlayStep(count, event, TakesEntry(event), copiedWriter, fault, counterpartErred, r);
  const int lines = Count();
  // An event with a known writer follows that line wherever it now stands. A first recording, or a
  // copy of a line with writer -1, goes by line number.
  const int line =
      copiedWriter >= 0 || copiedWriter == kGone ? FindLine(copiedWriter) : event.Number;
  if (line < 0 || line >= lines) {
    // This event takes up a place too, so the snapshot due at it cannot be skipped: others find
    // snapshots by dividing the place by kSnapshotEvery.
    if (count % kSnapshotEvery == 0) TakeSnapshot();
    FValue.TapeLines = lines;
    // The copied line is gone: a fault of the edit, never a silent copy
    // of some other line.
    if (fault && !fault->Any) *fault = {true, lines, "List index out of bounds"};
    Keep(event, copiedWriter, kErred | kUnplayed);
    return kErred;
  }
  // The text goes along in the event that is kept, so ValueBefore can replay the copy without the
  // tape.
  const TCalcEvent copy{event.Command, event.Key, line, TextOf(line)};
  // The line's writer is kept with the event, so that a later replay can find the same line after
  // others have moved.
  return PlayStep(count, copy, false, line < FBase ? -1 : At(line).Writer, fault, counterpartErred,
                  r);
}

void TJournal::RecordOther(const TCalcEvent& event, TStepOutput& r) {
  // A character the calculator never takes (a letter without a meaning,
  // Ctrl+Z's own) is not kept and ends no redo. Any other event is kept even
  // when it changed nothing: after a correction it may.
  if (event.Command == TCalcCommand::Key && RoleOf(event) == TRole::Neutral) {
    FValue.TapeLines = Count();
    // Advanced on a copy: the caller gets what there is to show, and the journal's value does not
    // drift from its events.
    TCalculator value = FValue;
    zq::Advance(value, event, r);
    return;
  }
  const size_t at = FEvents.size();
  // Recorded may trim, which shifts the places in FEvents but not the event numbers, so a failure
  // is reported by number.
  const int64_t number = FFirst + static_cast<int64_t>(at);
  try {
    FQuietEnd = 0;
    const uint8_t flags = event.Command == TCalcCommand::CopyFromTape
                              ? Play(at, event, -1, nullptr, false, r)
                              : PlayStep(at, event, TakesEntry(event), -1, nullptr, false, r);
    Recorded(at, flags);
  } catch (...) {
    Unsettled(number);
    throw;
  }
  // Comes after Recorded, which has cleared the redo list and trimmed; OpenQuiet needs both
  // settled.
  OpenQuiet();
}

void TJournal::Unsettled(int64_t number) {
  // Set before the value is worked out, so the journal is marked unsound even if that throws too.
  FSound = false;
  Unsettle(ValueBefore(static_cast<size_t>(number - FFirst)));
}

void TJournal::Unsettle(TCalculator&& value) noexcept {
  FValue = std::move(value);
  FSound = false;
  FQuietEnd = 0;
  FEditing = false;
}

// Replays the value alone and leaves the tape as it is. For i = 300 it starts from snapshot 1 and
// advances through events 256 to 299.
TCalculator TJournal::ValueBefore(size_t i) const {
  const size_t s = i / kSnapshotEvery;
  // The event's own snapshot never came: nothing of it was played.
  if (s >= FSnapshots.size()) return FValue;
  TCalculator v = FSnapshots[s].Value;
  // An event cut short may not have been kept, hence the second bound.
  for (size_t j = s * kSnapshotEvery; j < i && j < FEvents.size(); ++j) {
    const TKept& k = FEvents[j];
    // The calculator never saw such an event, so replaying it would give a different value.
    if (k.Flags & kUnplayed) continue;
    TCalcEvent e{k.Command, k.Key, k.Number, {}};
    if (k.Flags & kExtra) {
      const TExtra& x = FExtras[static_cast<uint32_t>(k.Number) - FExtraFirst];
      e.Number = x.Number;
      e.Text = x.Text;
    }
    TStepOutput out;
    zq::Advance(v, e, out);
  }
  return v;
}

TStepResult TJournal::Record(const TCalcEvent& event) {
  TStepOutput out = RecordStep(event);
  TStepResult r(FValue);
  static_cast<TStepOutput&>(r) = std::move(out);
  return r;
}

void TJournal::RollBackTo(size_t at, TRun* removed) {
  if (removed) *removed = TRun();
  if (at >= FEvents.size()) return;
  // Records go back only as far as a snapshot: for at = 300 the state returns to 256, and events
  // 256 to 299 are played again below.
  const size_t s = at / kSnapshotEvery * kSnapshotEvery;
  const size_t from = FSnapshots[s / kSnapshotEvery].UndoFrom;
  // The lines added at the end since the count was lines go.
  auto dropTo = [this](int lines) {
    if (FCount <= lines) return;
    while (FCount > lines) {
      FLines.pop_back();
      --FCount;
    }
    Touch(FCount);
  };
  // Newest record first, with the lines added after each one dropped before it is undone.
  // Otherwise the record's line number would be applied to a tape of another length.
  while (FUndo.size() > from) {
    const TUndoRecord u = FUndo.back();
    dropTo(u.Lines);
    switch (u.Kind) {
      case TUndoRecord::TKind::Put:
        At(u.Line) = FOldLines.back();
        FOldLines.pop_back();
        break;
      case TUndoRecord::TKind::Delete:
        FLines.insert(static_cast<size_t>(u.Line - FBase), FOldLines.back());
        ++FCount;
        FOldLines.pop_back();
        break;
      case TUndoRecord::TKind::Clear:
        FLines = std::move(FCleared.back());
        // The record says nothing of the old length; it follows from the lines put back.
        FCount = FBase + static_cast<int>(FLines.size());
        FCleared.pop_back();
        break;
    }
    Touch(u.Kind == TUndoRecord::TKind::Clear ? 0 : u.Line);
    FUndo.pop_back();
  }
  const TSnapshot& snap = FSnapshots[s / kSnapshotEvery];
  dropTo(snap.Lines);
  FValue = snap.Value;
  FEntryFrom = snap.EntryFrom;
  // The target block's own snapshot goes too, because the next event played at place s takes it
  // afresh. The reference snap is dead after this.
  FSnapshots.resize(s / kSnapshotEvery);
  TRun tail;
  TakeEventsFrom(s, tail);
  for (size_t j = 0; j < at - s; ++j) Play(tail, j, CopiedWriterOf(tail, j), nullptr, false);
  if (removed) {
    *removed = std::move(tail);
    // Hides the events replayed above, so that index 0 of the run is event at.
    removed->From = at - s;
  }
}

TJournal::TFault TJournal::Rewrite(size_t at, size_t oldLen,
                                   const std::vector<TJournalEvent>& newSeg, bool check,
                                   std::vector<TJournalEvent>* oldSeg) {
  TRun tail;
  RollBackTo(at, &tail);
  oldSeg->clear();
  for (size_t i = 0; i < oldLen; ++i) oldSeg->push_back(Unpack(tail[i], ExtraOf(tail, i)));
  // A later Ins names its line by the event that wrote it; those events
  // move with the edit, and a line the edit takes away is gone.
  const int64_t lo = (FFirst + static_cast<int64_t>(at)) * 8;
  const int64_t hi = (FFirst + static_cast<int64_t>(at + oldLen)) * 8;
  // Replacing 3 events at place 10 by 5, with FFirst 0, gives lo 80, hi 104 and shift 16. A copy
  // of writer 112 then follows it to 128, and a copy of writer 88 becomes kGone.
  const int64_t shift = (static_cast<int64_t>(newSeg.size()) - static_cast<int64_t>(oldLen)) * 8;
  TFault fault;
  TFault* watch = check ? &fault : nullptr;
  for (const TJournalEvent& e : newSeg) {
    Play(e.Event, e.CopiedWriter, watch, e.Erred);
    if (fault.Any) break;
  }
  for (size_t i = oldLen; i < tail.size() && !fault.Any; ++i) {
    int64_t copied = CopiedWriterOf(tail, i);
    if (copied >= hi)
      copied += shift;
    else if (copied >= lo)
      copied = kGone;
    // An event that had already erred before the edit does not count as a new fault.
    Play(tail, i, copied, watch, (tail[i].Flags & kErred) != 0);
  }
  if (fault.Any) {
    // The tail was only read during the replay, so playing it again with its original writers
    // brings back the events and lines as they were.
    RollBackTo(at, nullptr);
    for (size_t i = 0; i < tail.size(); ++i) Play(tail, i, CopiedWriterOf(tail, i), nullptr, false);
  }
  return fault;
}

TJournalEdit TJournal::Check(int line) const {
  TJournalEdit out;
  out.Result = TJournalEdit::TResult::NotEntered;
  out.Message = kNotEnteredMessage;
  if (line < 0 || line >= Count()) return out;
  const TJournalLine l = Line(line);
  const bool entered = l.EntryFrom != -1;
  // Covers lines with writer -1, lines whose writer has been trimmed, and entries begun before the
  // first event still kept.
  const bool older = l.Writer < FFirst * 8 || (entered && l.EntryFrom < FFirst);
  if (older) {
    // With no entry on record, the text decides the answer: a line showing a number is too old,
    // and another was not entered.
    if (!entered && !ParseTapeLine(l.Text).HoldsNumber()) return out;
    out.Result = TJournalEdit::TResult::TooOld;
    out.Message = kTooOldMessage;
    return out;
  }
  if (!entered) return out;
  const size_t from = static_cast<size_t>(l.EntryFrom - FFirst);
  const size_t taker = static_cast<size_t>(l.Writer / 8 - FFirst);
  // Runs from the entry's first event up to the one that took it. A minus may open the entry, but
  // a later one could have acted as an operator, so the entry cannot be retyped as one piece.
  for (size_t i = from; i < taker; ++i) {
    const TKept& k = FEvents[i];
    const TRole role = RoleOf(k.Command, k.Key);
    const bool minus = k.Command == TCalcCommand::Key && TypedChar(k.Key) == '-';
    if (role == TRole::Other || (minus && i != from)) return out;
  }
  out.Result = TJournalEdit::TResult::Done;
  out.Message.clear();
  return out;
}

// Replays up to the writer to find the entry, so a call can cost nearly a block of events. It also
// works for an entry begun before the journal, since the snapshot carries it.
std::string TJournal::EnteredText(int line) const {
  if (line < FBase || line >= Count()) return {};
  const THeld& h = FLines[static_cast<size_t>(line - FBase)];
  // The entry as its writer found it.
  if (h.EntryFrom == -1 || h.Writer < FFirst * 8) return {};
  return ValueBefore(static_cast<size_t>(h.Writer / 8 - FFirst)).Entry;
}

template <class TWork>
void TJournal::AsEdit(TWork&& work) {
  TCalculator before = FValue;
  BeginEdit();
  try {
    work();
    EndChange();
  } catch (...) {
    Unsettle(std::move(before));
    throw;
  }
}

TJournalEdit TJournal::Change(int line, const std::string* number) {
  TJournalEdit out = Check(line);
  if (out.Result != TJournalEdit::TResult::Done) return out;
  if (number && !IsEntryText(*number)) return {TJournalEdit::TResult::Nothing, {}, 0};
  // Used only until the edit starts; the replay moves and rewrites lines, so the places are copied
  // out first.
  const THeld& l = At(line);
  const size_t from = static_cast<size_t>(l.EntryFrom - FFirst);
  const size_t taker = static_cast<size_t>(l.Writer / 8 - FFirst);
  std::vector<TJournalEvent> seg;
  if (number)
    for (char c : *number) seg.push_back({TCalcEvent::Typed(c), -1, false, false});
  // What was done while the number was typed stays, after it.
  for (size_t i = from; i < taker; ++i)
    if (RoleOf(FEvents[i].Command, FEvents[i].Key) == TRole::Neutral)
      seg.push_back(Unpack(FEvents[i]));
  // For "12+" at places 10 to 12, from is 10 and taker 12. A correction replaces two events and
  // keeps the '+', while a removal replaces all three.
  const size_t oldLen = taker - from + (number ? 0 : 1);
  std::vector<TJournalEvent> oldSeg;
  TFault fault;
  AsEdit([&] { fault = Rewrite(from, oldLen, seg, true, &oldSeg); });
  out.FirstLine = FLowest;
  if (fault.Any) {
    out.Result = TJournalEdit::TResult::Faults;
    out.Message = kFaultsMessage + std::to_string(fault.Line) + ": " + fault.Message;
    return out;
  }
  // Reached only when the edit held; a refused one leaves both undo and redo as they were.
  FRedoable.clear();
  // Actions already on the list keep their places. They come up only after this edit is undone,
  // which puts the events back where those places fit.
  FUndoable.push_back(
      {from, FEvents.size(),
       std::make_shared<const TEditSegments>(TEditSegments{std::move(oldSeg), std::move(seg)})});
  out.Corrected = true;
  return out;
}

TJournalEdit TJournal::Correct(int line, const std::string& number) {
  return Change(line, &number);
}

TJournalEdit TJournal::Remove(int line) { return Change(line, nullptr); }

TJournalEdit TJournal::Undo() {
  if (FUndoable.empty()) return {};
  TAction a = std::move(FUndoable.back());
  FUndoable.pop_back();
  AsEdit([&] {
    TRedo r;
    if (!a.Edit) {
      // The run starts with the event itself, so Redo needs no more than to play it.
      RollBackTo(a.At, &r.After);
    } else {
      // What was typed after the edit is set aside first, so the rewrite replays only the events
      // the edit had replayed.
      RollBackTo(a.SizeAfter, &r.After);
      std::vector<TJournalEvent> current;
      Rewrite(a.At, a.Edit->NewSeg.size(), a.Edit->OldSeg, false, &current);
    }
    r.Action = std::move(a);
    FRedoable.push_back(std::move(r));
  });
  return {TJournalEdit::TResult::Done, {}, FLowest};
}

TJournalEdit TJournal::Redo() {
  if (FRedoable.empty()) return {};
  TRedo r = std::move(FRedoable.back());
  FRedoable.pop_back();
  // Read before the action is moved away below.
  const bool corrected = r.Action.Edit != nullptr;
  AsEdit([&] {
    if (r.Action.Edit) {
      std::vector<TJournalEvent> old;
      Rewrite(r.Action.At, r.Action.Edit->OldSeg.size(), r.Action.Edit->NewSeg, false, &old);
      FUndoable.push_back(std::move(r.Action));
    }
    for (size_t i = 0; i < r.After.size(); ++i) {
      const size_t at = FEvents.size();
      // Each tape-changing event gets its own undo step again; the redone event is among them when
      // the action was not an edit.
      if (Play(r.After, i, CopiedWriterOf(r.After, i), nullptr, false) & kTapeChanged)
        FUndoable.push_back({at, 0, nullptr});
    }
  });
  return {TJournalEdit::TResult::Done, {}, FLowest, corrected};
}

void TJournal::Trim() {
  if (FEvents.size() <= FLimit) return;
  // Drops about an eighth of the limit at a time, in whole blocks, so trimming is rare. The
  // default of 1000000 gives 488 * 256 = 124928, and a limit of 512 gives 256.
  const size_t chunk = std::max(kSnapshotEvery, FLimit / 8 / kSnapshotEvery * kSnapshotEvery);
  size_t d = (FEvents.size() - FLimit + chunk - 1) / chunk * chunk;
  d = std::min(d, FEvents.size() / kSnapshotEvery * kSnapshotEvery);
  // The first block that stays knows where its records begin; all before that go with the dropped
  // events.
  const uint32_t u = d < FEvents.size() ? FSnapshots[d / kSnapshotEvery].UndoFrom
                                        : static_cast<uint32_t>(FUndo.size());
  // Old lines and cleared tapes carry no event of their own, so how many to drop is counted from
  // the kinds of the dropped records.
  size_t olds = 0, cleared = 0;
  for (size_t i = 0; i < u; ++i) {
    const TUndoRecord::TKind kind = FUndo[i].Kind;
    if (kind == TUndoRecord::TKind::Put || kind == TUndoRecord::TKind::Delete) ++olds;
    if (kind == TUndoRecord::TKind::Clear) ++cleared;
  }
  FUndo.erase_front(u);
  FOldLines.erase_front(olds);
  FCleared.erase(FCleared.begin(), FCleared.begin() + static_cast<std::ptrdiff_t>(cleared));
  uint32_t extras = 0;
  for (size_t i = 0; i < d; ++i)
    if (FEvents[i].Flags & kExtra) ++extras;
  FExtras.erase(FExtras.begin(), FExtras.begin() + extras);
  FExtraFirst += extras;
  FEvents.erase_front(d);
  FSnapshots.erase(FSnapshots.begin(),
                   FSnapshots.begin() + static_cast<std::ptrdiff_t>(d / kSnapshotEvery));
  for (TSnapshot& s : FSnapshots) s.UndoFrom -= u;
  // Event numbers and writers on the lines keep their meaning because this grows by what was
  // dropped. As d is a whole number of blocks, places and snapshots stay aligned.
  FFirst += static_cast<int64_t>(d);
  size_t kept = 0;
  for (size_t i = 0; i < FUndoable.size(); ++i) {
    TAction& a = FUndoable[i];
    // An edit may sit at an earlier place than actions recorded before it, so the whole list is
    // filtered, not just its front. Redo actions need no shift: Recorded has cleared them.
    if (a.At < d) continue;
    a.At -= d;
    a.SizeAfter = a.SizeAfter >= d ? a.SizeAfter - d : 0;
    if (kept != i) FUndoable[kept] = std::move(a);
    ++kept;
  }
  FUndoable.resize(kept);
}

}  // namespace zq

// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The journal: every event the calculator was given, with the tape they
// wrote. A correction is an edit of the events and a replay from the last
// snapshot before it; undo and redo are positions in the events. The tape
// is rolled back by the lines the events changed, never copied whole, so a
// change near the end of a long tape costs what lies after it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calc/Blocks.h"
#include "calc/Calculator.h"

namespace zq {

struct TJournalLine {
  std::string Text;
  // The event that wrote the line, times 8, plus which of its lines it is;
  // -1 for a line older than the journal.
  int64_t Writer = -1;
  // For a line showing a number the user entered: the event that began
  // the entry (the event that took it wrote the line); -1 for none, and
  // below First() for an entry begun before the journal.
  int64_t EntryFrom = -1;

  bool operator==(const TJournalLine&) const = default;
};

struct TJournalEvent {
  TCalcEvent Event;
  // The line an Ins copied, by its writer, so a replay copies the same line
  // even when lines above it came or went.
  int64_t CopiedWriter = -1;
  bool Erred = false;  // it showed an error or faulted
  bool TapeChanged = false;
};

// What a refused correction or removal says: the line holds no number the
// user entered; the line is older than the journal; the corrected work would
// fault (the line and the fault's message follow).
inline constexpr const char* kNotEnteredMessage = "Vain sy\xF6tetyn luvun voi korjata.";
inline constexpr const char* kTooOldMessage = "T\xE4t\xE4 rivi\xE4 ei voi en\xE4\xE4 korjata.";
inline constexpr const char* kFaultsMessage = "Korjaus ei onnistu: rivi ";

// What a correction, removal, undo or redo did.
struct TJournalEdit {
  enum class TResult : uint8_t {
    Done,
    Nothing,     // nothing to undo or redo
    NotEntered,  // the line holds no number the user entered
    TooOld,      // the line is older than the journal
    Faults,      // the corrected work would fault: nothing changed
  };
  TResult Result = TResult::Nothing;
  // The box for a result other than Done and Nothing.
  std::string Message;
  // The first tape line that may differ from before; the lines above it are
  // as they were.
  int FirstLine = 0;
  // A correction or removal, made or made again: its lines are marked.
  bool Corrected = false;
};

class TJournal {
 public:
  static constexpr size_t kSnapshotEvery = 256;
  // The longest line a key's own way writes; a longer one goes the
  // general way.
  static constexpr size_t kLineRoom = 256;
  static constexpr size_t kDefaultLimit = 1000000;

  // The tape's lines as the window holds them: the journal keeps only the
  // lines its events touched, so a start costs nothing for a long tape.
  using TLineReader = std::function<std::string(int line)>;

  // Starts over a value and its tape of count lines; nothing of that tape
  // can be corrected. The oldest events go, with the lines they wrote, once
  // there are more than limit of them.
  void Start(TCalculator value, int count, TLineReader reader, size_t limit = kDefaultLimit);

  const TCalculator& Value() const { return FValue; }
  // False once an event or an edit was cut short by an exception: the value
  // is as it was before it, the lines are not to be trusted; Start again.
  bool Sound() const { return FSound; }
  int Count() const { return FCount; }
  // The first line the journal holds; those above are the window's.
  int FirstHeld() const { return FBase; }
  TJournalLine Line(int line) const;
  std::vector<std::string> Tape() const;
  // The lines from line on as the journal has them.
  std::vector<std::string> TapeFrom(int line) const;
  size_t Events() const { return FEvents.size(); }
  TJournalEvent Event(size_t i) const;
  // The event number of FEvents[0]: grows as the oldest events go.
  int64_t First() const { return FFirst; }

  // A new event, as the window gives it (an Ins names its line in Number).
  // Its step as the window shows it. An event that changed something ends
  // what could be redone; one that changed nothing is not kept.
  TStepResult Record(const TCalcEvent& event);
  // The same without a copy of the value: the next value is Value(). A
  // typed key's is inline where the window records it.
  [[gnu::always_inline]] TStepOutput RecordStep(const TCalcEvent& event);
  // The same for a typed key without a text, as a key handler has it.
  [[gnu::always_inline]] TStepOutput RecordKey(const TCalcEvent& key);

  // Whether a line can be corrected or removed, and the box when it cannot.
  TJournalEdit Check(int line) const;
  // The number of an entered line as it was entered, all its digits.
  std::string EnteredText(int line) const;
  // The line's number becomes number, typed with the entry's rules.
  TJournalEdit Correct(int line, const std::string& number);
  // The line's number and the key that took it go, as if never typed.
  TJournalEdit Remove(int line);
  TJournalEdit Undo();
  TJournalEdit Redo();
  bool CanUndo() const { return !FUndoable.empty(); }
  // Told now and then during a long replay: the events replayed, of about
  // how many. Only a correction, a removal, an undo and a redo tell it.
  std::function<void(size_t done, size_t total)> Progress;
  bool CanRedo() const { return !FRedoable.empty(); }

 private:
  // An event as kept: a typed key or a command in eight bytes; the text
  // and the copied line of a paste or an Ins are kept beside, in FExtras.
  struct TKept {
    int32_t Number = 0;  // the event's, or with kExtra, its extra's number
    TCalcCommand Command = TCalcCommand::Key;
    char Key = 0;
    uint8_t Flags = 0;
  };
  // kUnplayed: an Ins of a line that was gone, which the step never saw.
  static constexpr uint8_t kErred = 1, kTapeChanged = 2, kExtra = 4, kUnplayed = 8;
  struct TExtra {
    int Number = 0;
    int64_t CopiedWriter = -1;
    std::string Text;
  };
  // A line's old state comes from FOldLines for a Put and a Delete, and
  // from FCleared for a Clear, in the records' order. A Put of a line
  // written since the last snapshot needs none: its writer's undo, which
  // every roll-back past the Put reaches, restores or takes away the line.
  // A line added at the end needs none either: the lines past the count a
  // record or a snapshot kept came after it, and a roll-back takes them.
  struct TUndoRecord {
    enum class TKind : uint8_t { Put, Delete, Clear };
    TKind Kind = TKind::Put;
    int Line = 0;
    int Lines = 0;  // the line count just after it
  };
  struct TSnapshot {
    TCalculator Value;
    int64_t EntryFrom = -1;
    uint32_t UndoFrom = 0;  // the first undo record of the block's events
    int Lines = 0;
  };
  // An edit: the events it put for those that were there. Never changed
  // once made, so copies of the journal share it.
  struct TEditSegments {
    std::vector<TJournalEvent> OldSeg, NewSeg;
  };
  // An undoable thing: a tape-changing event at At, or an edit there.
  struct TAction {
    size_t At = 0;
    size_t SizeAfter = 0;  // the events just after the edit
    std::shared_ptr<const TEditSegments> Edit;
  };
  // Events taken out of the journal as they were kept, from From on; an
  // extra's number is its place in Extras.
  struct TRun {
    std::vector<TKept> Events;
    std::vector<TExtra> Extras;
    size_t From = 0;
    size_t size() const { return Events.size() - From; }
    const TKept& operator[](size_t i) const { return Events[From + i]; }
  };
  struct TRedo {
    TAction Action;
    TRun After;  // what was typed after it
  };
  // A line as held: its text is in FText, so a line is copied without an
  // allocation. An entered number's digits are not kept: they are the
  // entry just before its writer, which the events give back.
  struct THeld {
    int64_t Writer = -1;
    int64_t EntryFrom = -1;
    const char* Text = nullptr;  // in FText
    uint32_t TextSize = 0;
  };
  struct TFault {
    bool Any = false;
    int Line = 0;
    std::string Message;
  };

  // What a typed key does to an entry being built: builds it, leaves it
  // alone, or does something a correction cannot move past; and whether it
  // takes a typed number off the entry (an operator or a function key).
  enum class TRole : uint8_t { Builder, Neutral, Other };
  struct TKeyKind {
    TRole Role = TRole::Neutral;
    bool Takes = false;
  };
  static TKeyKind KindOf(char key);
  // The same for every character, looked up, in a byte: its role,
  // kTakesBit for a key that takes the entry, kKeptBit for one that is kept.
  static constexpr uint8_t kRoleBits = 3, kTakesBit = 4, kKeptBit = 8;
  static const std::array<uint8_t, 256> kKeys;
  static uint8_t KeyBits(char key) { return kKeys[static_cast<unsigned char>(key)]; }
  static TKeyKind KeyKind(char key) {
    const uint8_t bits = KeyBits(key);
    return {static_cast<TRole>(bits & kRoleBits), (bits & kTakesBit) != 0};
  }
  // What an event does to an entry being built.
  static TRole RoleOf(TCalcCommand command, char key);
  static TRole RoleOf(const TCalcEvent& e) { return RoleOf(e.Command, e.Key); }
  // An operator or function key: what takes a typed number off the entry.
  static bool TakesEntry(const TCalcEvent& e) {
    if (e.Command == TCalcCommand::Operator) return true;
    return e.Command == TCalcCommand::Key && KeyKind(e.Key).Takes;
  }

  // Any event but a typed key, and a typed key where the quiet stretch
  // ends, recorded.
  [[gnu::noinline]] void RecordOther(const TCalcEvent& event, TStepOutput& r);
  // A typed key that builds or takes the entry, at the event place at in
  // the quiet stretch.
  [[gnu::always_inline]] void RecordQuiet(size_t at, const TCalcEvent& key, bool takes,
                                          TStepOutput& r);
  // The quiet stretch: the event places from the one after the last
  // recorded to FQuietEnd (none where it is 0) are where a typed key needs
  // nothing but itself kept and its lines written. No snapshot falls due
  // there, nothing can be redone, and the journal's bound is not reached.
  // Every other change closes it; only RecordOther opens it again.
  size_t FQuietEnd = 0;
  int64_t FQuietOlder = 0;  // the writer of the stretch's block's first line
  void OpenQuiet();
  // A recorded event at at was kept: what it ends, what it can undo.
  void Recorded(size_t at, uint8_t flags) {
    if (!FRedoable.empty()) FRedoable.clear();
    // A free slot is a default action.
    if (flags & kTapeChanged) FUndoable.emplace_back().At = at;
    // Texts are stored for the lines a key writes, here or in the quiet
    // stretch before.
    if (FText.Filled() > FCompactAt) Compact();
    if (at >= FLimit) Trim();
  }
  // A recorded event, number, was cut short by an exception.
  [[gnu::noinline, gnu::cold]] void Unsettled(int64_t number);

  // Plays an event at the end; what it showed keeps its texts.
  // Its kErred and kTapeChanged.
  uint8_t Play(const TCalcEvent& event, int64_t copiedWriter, TFault* fault, bool counterpartErred,
               TStepOutput& out);
  // The same where the caller knows the events kept: count.
  uint8_t Play(size_t count, const TCalcEvent& event, int64_t copiedWriter, TFault* fault,
               bool counterpartErred, TStepOutput& out);
  void Play(const TCalcEvent& event, int64_t copiedWriter, TFault* fault, bool counterpartErred);
  // An event that is not an Ins; takes: it takes a typed number off the
  // entry.
  [[gnu::always_inline]] uint8_t PlayStep(size_t count, const TCalcEvent& event, bool takes,
                                          int64_t copiedWriter, TFault* fault,
                                          bool counterpartErred, TStepOutput& out);
  [[gnu::noinline]] void TakeSnapshot();
  [[gnu::noinline]] static void NoteFault(TFault& fault, int line, const TStepOutput& out);
  void Keep(const TCalcEvent& event, int64_t copiedWriter, uint8_t flags) {
    if (event.Text.empty() && copiedWriter == -1 && event.Command != TCalcCommand::CopyFromTape)
      FEvents.push_back({event.Number, event.Command, event.Key, flags});
    else
      KeepWithExtra(event, copiedWriter, flags);
  }
  void KeepWithExtra(const TCalcEvent& event, int64_t copiedWriter, uint8_t flags);
  // The events from i on go, with their extras, into run.
  void TakeEventsFrom(size_t i, TRun& run);
  TJournalEvent Unpack(const TKept& kept, const TExtra* extra) const;
  TJournalEvent Unpack(const TKept& kept) const;
  static const TExtra* ExtraOf(const TRun& run, size_t i);
  // Plays the run's event i with the line an Ins copied by copiedWriter.
  uint8_t Play(const TRun& run, size_t i, int64_t copiedWriter, TFault* fault,
               bool counterpartErred);
  static int64_t CopiedWriterOf(const TRun& run, size_t i);
  // older: the writer of the first line of the last snapshot's block.
  // entryFrom: where the entry the event took began, or -1 where it took
  // none. Its kErred and kTapeChanged.
  template <bool kFollowLowest>
  [[gnu::always_inline]] uint8_t ApplyShown(const TShownList& shown, int64_t number, int64_t older,
                                            int64_t entryFrom);
  // The same from the shown change from on, for any change, where those
  // before it were lines written; added: Count() before the first.
  uint8_t ApplyShownFrom(const TShownList& shown, size_t from, int64_t number, int64_t blockStart,
                         int64_t entryFrom, int added);
  // The same from the first change, with the entry the event took, or
  // from a later one; few arguments, so that the loop that hands them over
  // keeps its own in registers.
  [[gnu::noinline]] uint8_t ApplyAllShown(const TShownList& shown, int64_t number,
                                          int64_t entryFrom, int added);
  [[gnu::noinline]] uint8_t ApplyShownFrom(const TShownList& shown, size_t from, int64_t number,
                                           int added);
  // The line s writes or adds gets text, its writer and the entry it
  // takes, as ApplyShown writes it: false, and nothing done, where it needs
  // a record, a line of the window's, a new block or a new chunk.
  // kFollowLowest: lowest follows the lines.
  template <bool kFollowLowest>
  [[gnu::always_inline]] bool WriteLine(const TShown& s, const std::string& text, int64_t writer,
                                        int64_t older, int added, int64_t entryFrom, int& lowest);
  void Touch(int line) { FLowest = std::min(FLowest, line); }
  // The journal holds the lines from line on.
  void Hold(int line);
  THeld& At(int line) {
    // Most often the last line: the current one.
    return line + 1 == FCount ? FLines.back() : FLines[static_cast<size_t>(line - FBase)];
  }
  std::string TextOf(int line) const;
  static std::string_view View(const char* at, uint32_t size) { return {at, size}; }
  THeld HeldOf(std::string_view text);
  // FText without the texts no line holds any more.
  void Compact();
  int FindLine(int64_t writer) const;
  // Back to just before event at: the events from there go into removed.
  void RollBackTo(size_t at, TRun* removed);
  // Puts newSeg for the oldLen events at at, and replays what follows. With
  // check, a new fault undoes it all and is returned.
  TFault Rewrite(size_t at, size_t oldLen, const std::vector<TJournalEvent>& newSeg, bool check,
                 std::vector<TJournalEvent>* oldSeg);
  TJournalEdit Change(int line, const std::string* number);
  void Trim();
  // An event or an edit was cut short: the value goes back to value.
  void Unsettle(TCalculator&& value) noexcept;
  // The value just before event i, from its snapshot.
  TCalculator ValueBefore(size_t i) const;

  TCalculator FValue;
  bool FSound = true;
  // The event that began the entry being built; kEntryBefore for an entry
  // the journal began with. It means nothing while the entry is empty.
  static constexpr int64_t kEntryBefore = -2;
  int64_t FEntryFrom = -1;
  // Lines [0, FBase) are the window's, untouched since the start; FLines
  // holds the rest.
  int FBase = 0;
  TLineReader FReader;
  // Blocks: they grow without moving the lines they hold.
  TBlocks<THeld> FLines;
  int FCount = 0;  // FBase + FLines.size()
  // They grow and lose their oldest without moving the rest.
  TBlocks<TKept> FEvents;
  std::deque<TExtra> FExtras;
  uint32_t FExtraFirst = 0;  // the number of FExtras[0]
  std::deque<TSnapshot> FSnapshots;
  TBlocks<TUndoRecord> FUndo;
  TBlocks<THeld> FOldLines;
  std::deque<TBlocks<THeld>> FCleared;
  // The held lines' texts; a text rewritten stays until the next Compact.
  TTextChunks FText;
  size_t FCompactAt = 1 << 20;
  TBlocks<TAction> FUndoable;
  std::vector<TRedo> FRedoable;
  int64_t FFirst = 0;
  size_t FLimit = kDefaultLimit;
  int FLowest = 0;  // the lowest line an edit touched
  // The replay of an edit, for Progress.
  bool FEditing = false;
  size_t FReplayed = 0, FToReplay = 0;
  void BeginEdit();
  // After a key or an edit, when no text is on its way into a line.
  void EndChange();
  // An edit's work between BeginEdit and EndChange; cut short by an
  // exception, it leaves the value as before it and the journal unsound.
  template <class TWork>
  void AsEdit(TWork&& work);
};

inline TStepOutput TJournal::RecordStep(const TCalcEvent& event) {
  if (event.Command != TCalcCommand::Key || !event.Text.empty()) [[unlikely]] {
    TStepOutput r;
    RecordOther(event, r);
    return r;
  }
  return RecordKey(event);
}

inline TStepOutput TJournal::RecordKey(const TCalcEvent& key) {
  TStepOutput r;
  const size_t at = FEvents.size();
  const uint8_t bits = KeyBits(key.Key);
  if (at >= FQuietEnd || !(bits & kKeptBit)) [[unlikely]] {
    RecordOther(key, r);
    return r;
  }
  try {
    RecordQuiet(at, key, (bits & kTakesBit) != 0, r);
  } catch (...) {
    Unsettled(FFirst + static_cast<int64_t>(at));
    throw;
  }
  return r;
}

inline void TJournal::RecordQuiet(size_t at, const TCalcEvent& e, bool takes, TStepOutput& r) {
  FValue.TapeLines = FCount;
  // An entry begun begins here; one taken goes with the line it writes.
  // FEntryFrom is left as it is once the entry is empty: nothing reads it
  // then.
  const bool hadEntry = !FValue.Entry.empty();
  if (!hadEntry) FEntryFrom = FFirst + static_cast<int64_t>(at);
  zq::Advance(FValue, e, r);
  uint8_t flags = 0;
  if (r.Fault) [[unlikely]] {
    // What a fault left shown, the general way.
    flags = kErred | ApplyAllShown(r.Shown, FFirst + static_cast<int64_t>(at), -1, FCount);
  } else if (!r.Shown.empty()) {
    const bool entered = takes && hadEntry && FValue.Entry.empty();
    flags = ApplyShown<false>(r.Shown, FFirst + static_cast<int64_t>(at), FQuietOlder,
                              entered ? FEntryFrom : -1);
  }
  // A free slot is a default action.
  if (flags & kTapeChanged) FUndoable.emplace_back().At = at;
  FEvents.push_back({e.Number, TCalcCommand::Key, e.Key, flags});
}

inline uint8_t TJournal::PlayStep(size_t count, const TCalcEvent& e, bool takesEntry,
                                  int64_t copiedWriter, TFault* fault, bool counterpartErred,
                                  TStepOutput& r) {
  const int64_t number = FFirst + static_cast<int64_t>(count);
  const size_t inBlock = count % kSnapshotEvery;
  if (inBlock == 0) TakeSnapshot();
  const int lines = Count();
  FValue.TapeLines = lines;
  const bool hadEntry = !FValue.Entry.empty();
  if (!hadEntry) FEntryFrom = number;
  zq::Advance(FValue, e, r);
  const bool entered = takesEntry && hadEntry && FValue.Entry.empty() && !r.Fault;
  uint8_t flags = 0;
  if (!r.Shown.empty())
    flags = ApplyShown<true>(r.Shown, number, (number - static_cast<int64_t>(inBlock)) * 8,
                             entered ? FEntryFrom : -1);
  if (r.Fault) flags |= kErred;
  if (fault && (flags & kErred) && !counterpartErred && !fault->Any) NoteFault(*fault, lines, r);
  // An Ins is kept with the line it copied as the tape now stands, so the
  // events can be written out as keys.
  Keep(e, copiedWriter, flags);
  return flags;
}

template <bool kFollowLowest>
inline bool TJournal::WriteLine(const TShown& s, const std::string& text, int64_t writer,
                                int64_t older, int added, int64_t entryFrom, int& lowest) {
  // Within the room ApplyShown reserved for the event's lines.
  if (text.size() > kLineRoom) return false;
  const auto size = static_cast<uint32_t>(text.size());
  THeld* line;
  if (s.Kind == TShown::TKind::PutLine) {
    // A line written since the last snapshot needs no record: the same
    // event's, or an earlier one's in the same block.
    if (s.Line < added && (s.Line < FBase || At(s.Line).Writer < older)) return false;
    if (kFollowLowest) lowest = std::min(lowest, s.Line);
    line = &At(s.Line);
  } else if (s.Kind == TShown::TKind::AddLine && !FLines.full()) {
    if (kFollowLowest) lowest = std::min(lowest, FCount);
    ++FCount;
    line = &FLines.append();
  } else {
    return false;
  }
  // Every field written: a new line's slot holds nothing yet.
  line->TextSize = size;
  line->Text = FText.StoreInRoom(text);
  line->Writer = writer;
  line->EntryFrom = entryFrom;
  return true;
}

template <bool kFollowLowest>
inline uint8_t TJournal::ApplyShown(const TShownList& shown, int64_t number, int64_t older,
                                    int64_t entryFrom) {
  const size_t n = shown.size();
  if (n == 0) return 0;
  const int added = FCount;
  // Room for every line a key writes; more lines or a longer one go the
  // general way.
  if (n > TShownList::kInPlace) return ApplyAllShown(shown, number, entryFrom, added);
  FText.Reserve(TShownList::kInPlace * kLineRoom);
  // The event's lines, in order; the eighth and later share the last, and
  // there are no more than seven here.
  static_assert(TShownList::kInPlace < 8);
  const int64_t writer = number * 8;
  int lowest = FLowest;
  // The entry goes into the event's first line.
  const TShown& first = shown.InPlace(0);
  if (!WriteLine<kFollowLowest>(first, first.Text, writer, older, added, entryFrom, lowest))
    return ApplyAllShown(shown, number, entryFrom, added);
  for (size_t i = 1; i < n; ++i) {
    const TShown& s = shown.InPlace(i);
    // A line added and then written, as an operator's new current line is,
    // is written once, as the second write left it.
    size_t last = i;
    const std::string* text = &s.Text;
    if (s.Kind == TShown::TKind::AddLine && i + 1 < n) {
      const TShown& next = shown.InPlace(i + 1);
      if (next.Kind == TShown::TKind::PutLine && next.Line == FCount) {
        last = i + 1;
        text = &next.Text;
      }
    }
    if (!WriteLine<kFollowLowest>(s, *text, writer + static_cast<int64_t>(last), older, added, -1,
                                  lowest)) {
      if (kFollowLowest) FLowest = lowest;
      return ApplyShownFrom(shown, i, number, added);
    }
    i = last;
  }
  if (kFollowLowest) FLowest = lowest;
  return kTapeChanged;
}

}  // namespace zq

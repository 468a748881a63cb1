// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The journal on the calculator value alone: a replay gives what the keys
// gave; a correction gives what typing the right number would have given; a
// removal what leaving the number and its key out would have; undo gives
// back exactly the state before, redo the state after.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/Journal.h"

namespace zq {
namespace {

// One thing a user does; a number is typed, pasted or copied with Ins.
struct TItem {
  enum class TKind { Number, Paste, Ins, Event } Kind = TKind::Event;
  std::string Text;  // Number: the keys; Paste: the clipboard's text
  int Line = 0;      // Ins: the line, as the tape stood then
  TCalcEvent Event;  // Event
};

TItem Number(std::string keys) { return {TItem::TKind::Number, std::move(keys), 0, {}}; }
TItem Key(char c) { return {TItem::TKind::Event, {}, 0, TCalcEvent::Typed(c)}; }
TItem Command(TCalcCommand c, int n = 0) {
  return {TItem::TKind::Event, {}, 0, TCalcEvent::Of(c, n)};
}

// The events of the items, and which item each came from.
struct TScript {
  std::vector<TCalcEvent> Events;
  std::vector<size_t> ItemOf;
};

TScript Flatten(const std::vector<TItem>& items) {
  TScript s;
  for (size_t i = 0; i < items.size(); ++i) {
    const TItem& it = items[i];
    switch (it.Kind) {
      case TItem::TKind::Number:
        for (char c : it.Text) {
          s.Events.push_back(TCalcEvent::Typed(c));
          s.ItemOf.push_back(i);
        }
        break;
      case TItem::TKind::Paste:
        s.Events.push_back({TCalcCommand::Paste, 0, 0, it.Text});
        s.ItemOf.push_back(i);
        break;
      case TItem::TKind::Ins:
        s.Events.push_back(TCalcEvent::Of(TCalcCommand::CopyFromTape, it.Line));
        s.ItemOf.push_back(i);
        break;
      case TItem::TKind::Event:
        s.Events.push_back(it.Event);
        s.ItemOf.push_back(i);
        break;
    }
  }
  return s;
}

// The keys played straight into the value, the tape kept as the window's
// list keeps it.
struct TDirect {
  TCalculator Value;
  std::vector<std::string> Tape;
  std::vector<bool> Erred;  // by event
  // The tape's length at each Ins: where it differs between two scripts,
  // an Ins by line number copies another line than the user chose.
  std::vector<size_t> AtIns;

  TDirect() {
    Pass(TCalcEvent::Of(TCalcCommand::Reset));
    Pass(TCalcEvent::Of(TCalcCommand::Resume));
    Erred.clear();
  }
  void Pass(TCalcEvent e) {
    if (e.Command == TCalcCommand::CopyFromTape) {
      if (static_cast<size_t>(e.Number) >= Tape.size()) {
        AtIns.push_back(0);
        return;
      }
      e.Text = Tape[static_cast<size_t>(e.Number)];
      AtIns.push_back(Tape.size());
    }
    Value.TapeLines = static_cast<int>(Tape.size());
    const TStepResult r = Step(Value, e);
    bool erred = static_cast<bool>(r.Fault);
    for (const TShown& s : r.Shown) {
      switch (s.Kind) {
        case TShown::TKind::PutLine: Tape[static_cast<size_t>(s.Line)] = s.Text; break;
        case TShown::TKind::AddLine: Tape.push_back(s.Text); break;
        case TShown::TKind::DeleteLine: Tape.erase(Tape.begin() + s.Line); break;
        case TShown::TKind::ClearTape: Tape.clear(); break;
        case TShown::TKind::ErrorBox: erred = true; break;
      }
    }
    Erred.push_back(erred);
    Value = r.Value;
  }
};

TDirect RunDirect(const std::vector<TCalcEvent>& events) {
  TDirect d;
  for (const TCalcEvent& e : events) d.Pass(e);
  return d;
}

// The window's lines before the journal began: they never change under it.
TJournal::TLineReader Reader(std::vector<std::string> tape) {
  return [tape = std::move(tape)](int line) { return tape.at(static_cast<size_t>(line)); };
}

TJournal StartJournal(size_t limit = TJournal::kDefaultLimit) {
  TDirect start;
  TJournal j;
  j.Start(start.Value, static_cast<int>(start.Tape.size()), Reader(start.Tape), limit);
  return j;
}

// Records the events; which of them the journal kept, by its own numbers
// (an event that changed nothing is not kept).
std::vector<size_t> Record(TJournal& j, const std::vector<TCalcEvent>& events) {
  std::vector<size_t> kept;
  for (size_t i = 0; i < events.size(); ++i) {
    const size_t before = j.Events();
    j.Record(events[i]);
    if (j.Events() > before) kept.push_back(i);
  }
  return kept;
}

void ExpectSame(const TJournal& j, const TDirect& d, const std::string& what) {
  EXPECT_EQ(j.Tape(), d.Tape) << what;
  TCalculator a = j.Value(), b = d.Value;
  a.TapeLines = b.TapeLines = 0;
  EXPECT_EQ(a, b) << what << "\nentry " << a.Entry << " / " << b.Entry << "\ntotal " << a.Total
                  << " / " << b.Total;
}

std::string Describe(const std::vector<TItem>& items) {
  std::string s;
  for (const TItem& it : items) {
    switch (it.Kind) {
      case TItem::TKind::Number: s += it.Text; break;
      case TItem::TKind::Paste: s += "{clip:" + it.Text + "}{Ctrl+V}"; break;
      case TItem::TKind::Ins: s += "{select:" + std::to_string(it.Line) + "}{Ins}"; break;
      case TItem::TKind::Event:
        if (it.Event.Command == TCalcCommand::Key) {
          const char c = it.Event.Key;
          s += c == 27 ? std::string("{Esc}") : c == 8 ? std::string("{Back}") : std::string(1, c);
        } else {
          s += "{cmd" + std::to_string(static_cast<int>(it.Event.Command)) + ":" +
               std::to_string(it.Event.Number) + "}";
        }
        break;
    }
    s += ' ';
  }
  return s;
}

// A random session of numbers, operators, functions and commands. Ins
// lines are chosen as the tape stands when they are played.
std::vector<TItem> RandomItems(std::mt19937& rng, size_t count, bool withIns) {
  std::vector<TItem> items;
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto number = [&] {
    std::string s;
    if (pick(6) == 0) s += '-';
    const int digits = 1 + pick(4);
    for (int i = 0; i < digits; ++i) s += static_cast<char>('0' + pick(10));
    if (pick(3) == 0) {
      s += pick(2) ? '.' : ',';
      s += static_cast<char>('0' + pick(10));
    }
    return s;
  };
  TDirect d;
  items.push_back(Command(TCalcCommand::SetMode, pick(2)));
  d.Pass(items.back().Event);
  while (items.size() < count) {
    const int r = pick(100);
    TItem it;
    if (r < 40) {
      it = Number(number());
    } else if (r < 64) {
      it = Key("+-*/=\r"[pick(6)]);
    } else if (r < 70) {
      it = Key("RQILErq"[pick(7)]);
    } else if (r < 73) {
      it = Key(27);
    } else if (r < 76) {
      it = Key(8);
    } else if (r < 79) {
      it = Command(TCalcCommand::ToggleMode);
    } else if (r < 82) {
      it = Command(TCalcCommand::Decimals, pick(5) - 1);
    } else if (r < 86) {
      it = {TItem::TKind::Paste, pick(2) ? number() : number() + " EUR", 0, {}};
    } else if (r < 90 && withIns) {
      it = {TItem::TKind::Ins, {}, pick(static_cast<int>(d.Tape.size())), {}};
    } else if (r < 91) {
      it = Command(TCalcCommand::ClearTape);
    } else if (r < 93) {
      it = Command(TCalcCommand::Resume);
    } else if (r < 95) {
      it = Key('x');
    } else {
      it = Number("0");
    }
    const TScript one = Flatten({it});
    for (const TCalcEvent& e : one.Events) d.Pass(e);
    items.push_back(it);
  }
  return items;
}

// The item whose number a line shows, when the events that built it are that
// item's alone (with commands between that leave an entry alone).
bool LineItem(const TJournal& j, const std::vector<size_t>& kept, const TScript& s,
              const std::vector<TItem>& items, int line, size_t& item, size_t& taker) {
  const TJournalLine l = j.Line(line);
  const size_t from = kept[static_cast<size_t>(l.EntryFrom)];
  const size_t by = kept[static_cast<size_t>(l.Writer / 8)];
  item = s.ItemOf[from];
  taker = s.ItemOf[by];
  if (items[item].Kind == TItem::TKind::Event) return false;
  // A command between would move behind the corrected number: the script
  // with the right number would not say so.
  for (size_t e = 0; e < s.Events.size(); ++e)
    if ((s.ItemOf[e] == item) != (e >= from && e < by)) return false;
  return true;
}

// Sessions that pass several snapshots, as well as short ones.
constexpr size_t kLongSession = 3 * TJournal::kSnapshotEvery;

TEST(Journal, RecordedEventsGiveWhatTheKeysGave) {
  for (unsigned seed = 1; seed <= 66; ++seed) {
    std::mt19937 rng(seed);
    const std::vector<TItem> items = RandomItems(rng, seed <= 60 ? 120 : kLongSession, true);
    const TScript s = Flatten(items);
    TJournal j = StartJournal();
    Record(j, s.Events);
    ExpectSame(j, RunDirect(s.Events), "seed " + std::to_string(seed) + ": " + Describe(items));
  }
}

// An entered number's digits as the journal gives them back are the entry
// just before the key that took it, as the keys alone left it.
TEST(Journal, TheEnteredDigitsAreTheEntryTheirKeyTook) {
  int checked = 0;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    const TScript s = Flatten(RandomItems(rng, kLongSession, true));
    std::vector<std::string> entryBefore;
    TDirect d;
    for (const TCalcEvent& e : s.Events) {
      entryBefore.push_back(d.Value.Entry);
      d.Pass(e);
    }
    TJournal j = StartJournal();
    const std::vector<size_t> kept = Record(j, s.Events);
    for (int line = 0; line < j.Count(); ++line) {
      const TJournalLine l = j.Line(line);
      if (l.EntryFrom < 0) {
        EXPECT_EQ(j.EnteredText(line), "") << seed << " line " << line;
        continue;
      }
      const size_t taker = kept[static_cast<size_t>(l.Writer / 8)];
      EXPECT_EQ(j.EnteredText(line), entryBefore[taker]) << seed << " line " << line;
      EXPECT_NE(j.EnteredText(line), "") << seed << " line " << line;
      ++checked;
    }
  }
  EXPECT_GT(checked, 80);
}

TEST(Journal, UndoGivesTheStateBeforeEachTapeChangeAndRedoTheStateAfter) {
  for (unsigned seed = 1; seed <= 33; ++seed) {
    std::mt19937 rng(seed);
    const std::vector<TItem> items = RandomItems(rng, seed <= 30 ? 80 : kLongSession, true);
    const TScript s = Flatten(items);
    TJournal j = StartJournal();
    const std::vector<size_t> kept = Record(j, s.Events);
    std::vector<size_t> changes;
    for (size_t i = 0; i < j.Events(); ++i)
      if (j.Event(i).TapeChanged) changes.push_back(kept[i]);
    const std::string what = "seed " + std::to_string(seed) + ": " + Describe(items);
    for (size_t k = changes.size(); k-- > 0;) {
      ASSERT_TRUE(j.CanUndo()) << what;
      j.Undo();
      const std::vector<TCalcEvent> before(
          s.Events.begin(), s.Events.begin() + static_cast<std::ptrdiff_t>(changes[k]));
      ExpectSame(j, RunDirect(before), what + " undo to " + std::to_string(changes[k]));
    }
    EXPECT_FALSE(j.CanUndo());
    while (j.CanRedo()) j.Redo();
    ExpectSame(j, RunDirect(s.Events), what + " redone");
  }
}

TEST(Journal, CorrectionGivesWhatTypingTheRightNumberGives) {
  int checked = 0;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    const std::vector<TItem> items = RandomItems(rng, 100, true);
    const TScript s = Flatten(items);
    TJournal base = StartJournal();
    const std::vector<size_t> kept = Record(base, s.Events);
    for (int line = 0; line < base.Count(); ++line) {
      size_t item = 0, taker = 0;
      if (base.Check(line).Result != TJournalEdit::TResult::Done) continue;
      if (!LineItem(base, kept, s, items, line, item, taker)) continue;
      for (const std::string m : {"7", "-12.5", "0", "1234,75"}) {
        std::vector<TItem> fixed = items;
        fixed[item] = Number(m);
        const TDirect expect = RunDirect(Flatten(fixed).Events);
        // The journal copies the line the user chose; a script by line
        // numbers cannot say which that is once lines above it came or went.
        if (expect.AtIns != RunDirect(s.Events).AtIns) continue;
        TJournal j = base;
        const std::vector<std::string> tapeBefore = j.Tape();
        const TJournalEdit e = j.Correct(line, m);
        const std::string what = "seed " + std::to_string(seed) + " line " + std::to_string(line) +
                                 " to " + m + ": " + Describe(items);
        if (e.Result == TJournalEdit::TResult::Faults) {
          // Refused: nothing changed, and the right number would fault somewhere.
          EXPECT_EQ(j.Tape(), tapeBefore) << what;
          EXPECT_EQ(e.Message.rfind("Korjaus ei onnistu: rivi ", 0), 0U) << what;
          continue;
        }
        ASSERT_EQ(e.Result, TJournalEdit::TResult::Done) << what;
        ExpectSame(j, expect, what);
        for (int i = 0; i < e.FirstLine && i < static_cast<int>(tapeBefore.size()); ++i)
          EXPECT_EQ(j.Tape()[static_cast<size_t>(i)], tapeBefore[static_cast<size_t>(i)]) << what;
        EXPECT_LE(e.FirstLine, line) << what;
        // Undo gives the state before exactly, redo the corrected one.
        j.Undo();
        ExpectSame(j, RunDirect(s.Events), what + " undone");
        j.Redo();
        ExpectSame(j, expect, what + " redone");
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 100);
}

TEST(Journal, RemovalGivesWhatLeavingTheNumberAndItsKeyOutGives) {
  int checked = 0;
  for (unsigned seed = 1; seed <= 150; ++seed) {
    std::mt19937 rng(seed);
    const std::vector<TItem> items = RandomItems(rng, 100, false);
    const TScript s = Flatten(items);
    TJournal base = StartJournal();
    const std::vector<size_t> kept = Record(base, s.Events);
    for (int line = 0; line < base.Count(); ++line) {
      size_t item = 0, taker = 0;
      if (base.Check(line).Result != TJournalEdit::TResult::Done) continue;
      if (!LineItem(base, kept, s, items, line, item, taker)) continue;
      // The key alone, not a number typed with it.
      if (items[taker].Kind != TItem::TKind::Event) continue;
      std::vector<TItem> fewer;
      for (size_t i = 0; i < items.size(); ++i)
        if (i != item && i != taker) fewer.push_back(items[i]);
      const TDirect expect = RunDirect(Flatten(fewer).Events);
      TJournal j = base;
      const std::string what =
          "seed " + std::to_string(seed) + " line " + std::to_string(line) + ": " + Describe(items);
      const TJournalEdit e = j.Remove(line);
      if (e.Result == TJournalEdit::TResult::Faults) {
        EXPECT_EQ(j.Tape(), base.Tape()) << what;
        continue;
      }
      ASSERT_EQ(e.Result, TJournalEdit::TResult::Done) << what;
      ExpectSame(j, expect, what);
      j.Undo();
      ExpectSame(j, RunDirect(s.Events), what + " undone");
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

// Fifteen amounts on the adding machine; the third corrected, the seventh
// removed, as a user at the end of a day would.
TEST(Journal, FifteenAmountsOneCorrectedOneRemoved) {
  std::vector<TItem> items{Command(TCalcCommand::SetMode, 1)};
  for (int i = 1; i <= 15; ++i) {
    items.push_back(Number(std::to_string(i * 10) + ".5"));
    items.push_back(Key('+'));
  }
  TJournal j = StartJournal();
  Record(j, Flatten(items).Events);
  // Line 0 is the empty line of the start; the amounts follow.
  EXPECT_EQ(j.EnteredText(3), "30.5");
  ASSERT_EQ(j.Correct(3, "24.25").Result, TJournalEdit::TResult::Done);
  ASSERT_EQ(j.Remove(7).Result, TJournalEdit::TResult::Done);
  std::vector<TItem> expect{Command(TCalcCommand::SetMode, 1)};
  for (int i = 1; i <= 15; ++i) {
    if (i == 7) continue;
    expect.push_back(Number(i == 3 ? "24.25" : std::to_string(i * 10) + ".5"));
    expect.push_back(Key('+'));
  }
  ExpectSame(j, RunDirect(Flatten(expect).Events), "corrected");
  EXPECT_NE(j.Tape()[3].find("24.25"), std::string::npos);
  EXPECT_NE(j.Tape()[7].find("80.5"), std::string::npos);
  j.Undo();
  EXPECT_NE(j.Tape()[7].find("70.5"), std::string::npos);
  j.Redo();
  EXPECT_DOUBLE_EQ(j.Value().FSum, 1130.75);
}

TEST(Journal, LinesThatCannotBeCorrectedSaySo) {
  TDirect start;
  start.Tape = {"+          5", "=          5", " ", ""};
  TJournal j;
  j.Start(start.Value, static_cast<int>(start.Tape.size()), Reader(start.Tape));
  Record(j, Flatten({Number("8"), Key('/'), Number("2"), Key('='), Key('R')}).Events);
  const std::string notEntered = "Vain sy\xF6tetyn luvun voi korjata.";
  const std::string tooOld = "T\xE4t\xE4 rivi\xE4 ei voi en\xE4\xE4 korjata.";
  struct TCase {
    int Line;
    TJournalEdit::TResult Result;
    std::string Message;
  };
  for (const TCase& c : std::vector<TCase>{
           {0, TJournalEdit::TResult::TooOld, tooOld},
           {2, TJournalEdit::TResult::NotEntered, notEntered},  // a lone blank
           {3, TJournalEdit::TResult::Done, ""},                // "8"
           {4, TJournalEdit::TResult::Done, ""},                // "/ 2"
           {5, TJournalEdit::TResult::NotEntered, notEntered},  // the "=" line
           {6, TJournalEdit::TResult::NotEntered, notEntered},  // the root's input, a result
           {99, TJournalEdit::TResult::NotEntered, notEntered},
       }) {
    EXPECT_EQ(j.Check(c.Line).Result, c.Result) << c.Line;
    EXPECT_EQ(j.Check(c.Line).Message, c.Message) << c.Line;
    if (c.Result != TJournalEdit::TResult::Done) {
      EXPECT_EQ(j.Correct(c.Line, "1").Result, c.Result) << c.Line;
    }
  }
  // A division by zero that was not there: nothing changes.
  const std::vector<std::string> before = j.Tape();
  const TCalculator value = j.Value();
  const TJournalEdit e = j.Correct(4, "0");
  EXPECT_EQ(e.Result, TJournalEdit::TResult::Faults);
  EXPECT_EQ(e.Message, "Korjaus ei onnistu: rivi 5: Jako nollalla");
  EXPECT_EQ(j.Tape(), before);
  EXPECT_EQ(j.Value(), value);
  EXPECT_EQ(j.Correct(4, "1.2.3").Result, TJournalEdit::TResult::Nothing);
  EXPECT_EQ(j.Tape(), before);
}

TEST(Journal, AnInsOfACorrectedLineCopiesTheNewNumber) {
  // 5 + 3 =, then the 3 copied down with Ins and added again.
  std::vector<TItem> items{
      Number("5"), Key('+'), Number("3"), Key('='), {TItem::TKind::Ins, {}, 2, {}},
      Key('+'),    Key('=')};
  TJournal j = StartJournal();
  Record(j, Flatten(items).Events);
  ASSERT_EQ(j.Tape()[2], "+          3");
  ASSERT_EQ(j.Correct(2, "4").Result, TJournalEdit::TResult::Done);
  items[2] = Number("4");
  ExpectSame(j, RunDirect(Flatten(items).Events), "corrected");
  // The copy is an entered number too, and correcting it leaves line 2 be.
  ASSERT_EQ(j.Check(4).Result, TJournalEdit::TResult::Done);
  ASSERT_EQ(j.Correct(4, "1").Result, TJournalEdit::TResult::Done);
  EXPECT_EQ(j.Tape()[2], "+          4");
  // Removing the 4 takes away the line the Ins copied: refused.
  j.Undo();
  EXPECT_EQ(j.Remove(2).Result, TJournalEdit::TResult::Faults);
}

TEST(Journal, TheOldestEventsGoWithTheLinesTheyWrote) {
  // The smallest bound the journal takes; three events an amount.
  const size_t limit = 2 * TJournal::kSnapshotEvery;
  const int amounts = static_cast<int>(limit / 2);
  TJournal j = StartJournal(limit);
  std::vector<TItem> items;
  for (int i = 0; i < amounts; ++i) {
    items.push_back(Number("12"));
    items.push_back(Key('+'));
  }
  Record(j, Flatten(items).Events);
  EXPECT_LE(j.Events(), limit);
  EXPECT_GT(j.First(), 0);
  EXPECT_EQ(j.Check(1).Result, TJournalEdit::TResult::TooOld);
  const int last = j.Count() - 2;
  EXPECT_EQ(j.Correct(last, "13").Result, TJournalEdit::TResult::Done);
  TDirect all = RunDirect(Flatten(items).Events);
  EXPECT_EQ(j.Value().FSum, all.Value.FSum + 1);
  // Undo goes back to the oldest event the journal holds, no further.
  int undone = 0;
  while (j.CanUndo()) {
    j.Undo();
    ++undone;
  }
  EXPECT_GT(undone, 0);
  EXPECT_LT(undone, amounts);
}

TEST(Journal, AKeyThatNeverDoesAnythingEndsNoRedo) {
  TJournal j = StartJournal();
  Record(j, Flatten({Number("5"), Key('+'), Number("3"), Key('=')}).Events);
  j.Undo();
  ASSERT_TRUE(j.CanRedo());
  // Ctrl+Z's and Ctrl+Y's own characters, and a letter without a meaning.
  for (char c : {'\x1a', '\x19', 'x'}) j.Record(TCalcEvent::Typed(c));
  EXPECT_TRUE(j.CanRedo());
  j.Record(TCalcEvent::Typed('7'));
  EXPECT_FALSE(j.CanRedo());
}

// A journal in the adding-machine mode over three lines of the window's,
// which cannot be read once unreadable is set.
TJournal OverUnreadableLines(const bool& unreadable) {
  TJournal j;
  TCalculator v;
  v.FTapeMode = true;
  j.Start(v, 3, [&unreadable](int) {
    if (unreadable) throw std::runtime_error("unreadable");
    return std::string();
  });
  return j;
}

// A line the journal cannot read (the tape's file failed) cuts an event
// short after its step: the journal says it is unsound, with the value as
// it was before the event, so its owner starts it again from there.
TEST(Journal, AnEventCutShortLeavesTheValueAsBeforeIt) {
  constexpr int kBlock = static_cast<int>(TJournal::kSnapshotEvery);
  for (int keys : {0, 3, kBlock - 1, kBlock, kBlock + 6}) {
    SCOPED_TRACE(keys);
    bool unreadable = false;
    TJournal j = OverUnreadableLines(unreadable);
    for (int i = 0; i < keys; ++i) j.Record(TCalcEvent::Typed(i % 4 == 3 ? '+' : '7'));
    j.Record(TCalcEvent::Typed('5'));
    const TCalculator before = j.Value();
    EXPECT_TRUE(j.Sound());
    unreadable = true;
    EXPECT_THROW(j.Record(TCalcEvent::Of(TCalcCommand::ClearTape)), std::runtime_error);
    EXPECT_FALSE(j.Sound());
    EXPECT_EQ(j.Value(), before);
    j.Start(j.Value(), 3, [](int) { return std::string(); });
    EXPECT_TRUE(j.Sound());
  }
}

// The same for a typed key between two snapshots: an operator that writes
// the window's current line, which the journal must read first.
TEST(Journal, ATypedKeyCutShortLeavesTheValueAsBeforeIt) {
  constexpr int kBlock = static_cast<int>(TJournal::kSnapshotEvery);
  for (int keys : {0, 5, kBlock - 2, kBlock + 5}) {
    SCOPED_TRACE(keys);
    bool unreadable = false;
    TJournal j = OverUnreadableLines(unreadable);
    // Digits only: the current line stays the window's.
    for (int i = 0; i < keys; ++i) j.Record(TCalcEvent::Typed(i % 2 ? '\b' : '7'));
    j.Record(TCalcEvent::Typed('5'));
    const TCalculator before = j.Value();
    const size_t events = j.Events();
    unreadable = true;
    EXPECT_THROW(j.Record(TCalcEvent::Typed('+')), std::runtime_error);
    EXPECT_FALSE(j.Sound());
    EXPECT_EQ(j.Value(), before);
    EXPECT_EQ(j.Events(), events);
  }
}

TEST(Journal, ALongReplayTellsItsProgress) {
  std::vector<TItem> items;
  for (int i = 0; i < 5000; ++i) {
    items.push_back(Number("12"));
    items.push_back(Key('+'));
  }
  TJournal j = StartJournal();
  Record(j, Flatten(items).Events);
  std::vector<size_t> told;
  j.Progress = [&](size_t done, size_t total) {
    EXPECT_LE(done, 2 * total);
    told.push_back(done);
  };
  // Keys tell nothing; a correction at the start replays all 15,000 events.
  j.Record(TCalcEvent::Typed('1'));
  EXPECT_TRUE(told.empty());
  ASSERT_EQ(j.Correct(1, "13").Result, TJournalEdit::TResult::Done);
  EXPECT_GE(told.size(), 3U);
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
}

// Past a megabyte of line text the journal packs its texts anew: a
// correction, its undo and its redo still give each line exactly.
TEST(Journal, ALongSessionCorrectsAndUndoesLikeAShortOne) {
  std::vector<TItem> items;
  for (int i = 0; i < 25000; ++i) {
    items.push_back(Number(std::to_string(10000000 + i * 7) + ".43"));
    items.push_back(Key(i % 50 == 49 ? '=' : '+'));
  }
  TJournal j = StartJournal();
  Record(j, Flatten(items).Events);
  const TDirect before = RunDirect(Flatten(items).Events);
  ExpectSame(j, before, "recorded");
  std::vector<TItem> fixed = items;
  fixed[0] = Number("7");
  const TDirect after = RunDirect(Flatten(fixed).Events);
  ASSERT_EQ(j.Correct(1, "7").Result, TJournalEdit::TResult::Done);
  ExpectSame(j, after, "corrected");
  EXPECT_EQ(j.EnteredText(1), "7");
  j.Undo();
  ExpectSame(j, before, "undone");
  EXPECT_EQ(j.EnteredText(1), "10000000.43");
  j.Redo();
  ExpectSame(j, after, "redone");
  j.Undo();
  ExpectSame(j, before, "undone again");
}

}  // namespace
}  // namespace zq

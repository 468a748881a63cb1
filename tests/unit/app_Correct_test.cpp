// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Correcting the tape in the window, played as scripts: F2 with its editor,
// Del on the tape, Ctrl+Z and Ctrl+Y; the boxes, the marks, the tape file.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/ZQLask_U.h"
#include "platform/headless/Headless.h"
#include "replay/Replay.h"
#include "tests/support/Files.h"
#include "tests/support/TempFolder.h"

namespace zq::test {
namespace {

using replay::ParseError;
using replay::ParseScript;
using replay::ReplayOptions;
using replay::ReplaySession;
using replay::Token;

struct TRun {
  std::string dir;
  std::string out;
  std::vector<std::string> tape;
  std::string total, entry;
  std::vector<std::string> notes;    // by line: the text before a correction
  std::string file;                  // the tape file after the close
  std::vector<std::string> printed;  // the last print's lines
};

// Plays the script in a program over a folder of its own; the state just
// before the close.
TRun Play(const std::string& script) {
  const TempFolder folder("zq-correct-test");
  TRun r;
  r.dir = folder.Path();
  ReplayOptions o;
  o.dir = r.dir;
  std::ostringstream out;
  std::vector<Token> tokens;
  ParseError error;
  EXPECT_TRUE(ParseScript(script, tokens, error)) << error.reason;
  {
    ReplaySession s(o, out);
    s.Start();
    for (const Token& t : tokens) s.Play(t);
    const replay::ReplayState st = s.State();
    r.tape = st.tape;
    r.total = st.total;
    r.entry = st.entry;
    const TListBox& list = *s.Form()->ListBox;
    for (int i = 0; i < list.Items.Count(); ++i) r.notes.push_back(list.Note(i));
    for (const HeadlessBackend::DialogCall& d : s.Backend().dialogs)
      if (d.print) r.printed = d.lines;
  }
  r.out = out.str();
  r.file = ReadFile(r.dir + "/zq-vudavu.log");
  return r;
}

std::string Amounts(int skip, int replace, const std::string& with) {
  std::string s = "{click:MnNauhalaskin}";
  for (int i = 1; i <= 15; ++i) {
    if (i == skip) continue;
    s += (i == replace ? with : std::to_string(i * 7) + ",25") + "+";
  }
  return s + "=";
}

// The end of a day: fifteen amounts, the third mistyped and the seventh
// not wanted at all. Lines 0 and 1 are the start's empty lines.
TEST(CorrectTape, FifteenAmountsGiveWhatTheRightOnesWouldHave) {
  const std::string typed = Amounts(0, 0, "");
  const TRun right = Play(Amounts(7, 3, "42.5"));
  const TRun fixed = Play(typed + "{select:3}{correct:42,5}{select:7}{Del}");
  EXPECT_EQ(fixed.tape, right.tape);
  EXPECT_EQ(fixed.total, right.total);
  EXPECT_EQ(fixed.file, right.file);
  EXPECT_NE(fixed.out.find("edit: line 3 | 21.25 | 42,5"), std::string::npos) << fixed.out;
  // Undo takes the removal back, redo does it again.
  const TRun undone = Play(typed + "{select:3}{correct:42.5}{select:7}{Del}{Ctrl+Z}");
  EXPECT_EQ(undone.tape, Play(Amounts(0, 3, "42.5")).tape);
  const TRun redone = Play(typed + "{select:3}{correct:42.5}{select:7}{Del}{Ctrl+Z}{Ctrl+Y}");
  EXPECT_EQ(redone.tape, right.tape);
  EXPECT_EQ(Play(typed + "{select:3}{correct:42.5}{select:7}{Del}{Ctrl+Z}{Ctrl+Shift+Z}").tape,
            right.tape);
  // Undone twice: the day as typed.
  EXPECT_EQ(Play(typed + "{select:3}{correct:42.5}{select:7}{Del}{Ctrl+Z}{Ctrl+Z}").tape,
            Play(typed).tape);
}

TEST(CorrectTape, ChangedLinesKeepWhatTheySaidBefore) {
  const TRun r = Play("5+3+4={select:2}{correct:30}");
  ASSERT_GE(r.notes.size(), 5U);
  EXPECT_EQ(r.tape[2], "+         30");
  EXPECT_EQ(r.notes[2], "+          3");
  EXPECT_EQ(r.notes[4], "=         12");
  EXPECT_EQ(r.notes[1], "");
  // Back as they were: no marks.
  const TRun back = Play("5+3+4={select:2}{correct:30}{Ctrl+Z}");
  for (const std::string& n : back.notes) EXPECT_EQ(n, "");
  // The file holds the lines only.
  EXPECT_EQ(r.file.find("30"), r.file.find("+         30\r\n") + 10);
}

TEST(CorrectTape, APrintedPageEndsWithItsCorrections) {
  const TRun r = Play("{clock:16:03:00.00}5+3+4={select:2}{correct:30,5}{Ctrl+P}");
  ASSERT_GE(r.printed.size(), 3U);
  EXPECT_EQ(r.printed[r.printed.size() - 2], "");
  EXPECT_TRUE(std::regex_match(
      r.printed.back(), std::regex(R"(Korjattu: rivi 3  3 -> 30\.5, \d+\.\d+\.\d+ klo 16\.03)")))
      << r.printed.back();
  // An undone correction is not on the page.
  const TRun undone = Play("5+3+4={select:2}{correct:30}{Ctrl+Z}{Ctrl+P}");
  for (const std::string& l : undone.printed) EXPECT_EQ(l.find("Korjattu"), std::string::npos);
}

TEST(CorrectTape, LinesThatHoldNoEnteredNumberSaySo) {
  const std::string notEntered = "box: Virhe! | Vain sy\xC3\xB6tetyn luvun voi korjata. | ok";
  struct TCase {
    std::string script, box;
  } cases[] = {
      {"5+3={select:3}{F2}", notEntered},  // the total
      {"9R{select:2}{F2}", notEntered},    // a function's result
      {"5+{select:2}{F2}", notEntered},    // the current line
      {"5+{select:0}{F2}", notEntered},    // an empty line
      {"8/2={select:2}{correct:0}", "box: Virhe! | Korjaus ei onnistu: rivi 3: Jako nollalla | ok"},
      {"5+3={select:3}{Del}", notEntered},
  };
  for (const TCase& c : cases) {
    const TRun r = Play(c.script);
    EXPECT_NE(r.out.find(c.box), std::string::npos) << c.script << "\n" << r.out;
  }
  // Refused: the tape as it was.
  EXPECT_EQ(Play("8/2={select:2}{correct:0}").tape, Play("8/2=").tape);
}

TEST(CorrectTape, LinesOfAnEarlierSessionAreCorrectedThroughTheJournalFile) {
  const TRun r = Play("5+3={restart}{select:2}{F2}1+{select:5}{correct:2}");
  EXPECT_EQ(r.out.find("box:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("edit: line 2 | 3 | cancel"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("edit: line 5 | 1 | 2"), std::string::npos) << r.out;
}

TEST(CorrectTape, DelOnTheEntryLineDoesNothing) {
  // The focus is on the entry after a typed key: Del leaves the tape be.
  EXPECT_EQ(Play("5+3={select:1}7{Del}").tape, Play("5+3=7").tape);
  EXPECT_EQ(Play("5+3={select:1}7{Del}").entry, "7");
  // On the tape it removes.
  EXPECT_EQ(Play("5+3={select:2}{Del}").tape, Play("5+").tape);
}

TEST(CorrectTape, EscCancelsTheEditor) {
  const TRun r = Play("5+3={select:2}{F2}");
  EXPECT_NE(r.out.find("edit: line 2 | 3 | cancel"), std::string::npos) << r.out;
  EXPECT_EQ(r.tape, Play("5+3=").tape);
}

}  // namespace
}  // namespace zq::test

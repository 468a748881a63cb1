// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The journal file beside the tape: played by the runner it gives the tape
// the keys gave; across a restart a line of an earlier run is corrected as
// it would have been in its own run; a journal that does not replay to the
// tape is set aside, and nothing older is corrected.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/JournalFile.h"
#include "app/ZQLask_U.h"
#include "fuzz/KeyChecker.h"
#include "platform/Cp1252.h"
#include "replay/Replay.h"
#include "tests/support/Files.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;
using replay::ReplayOptions;
using replay::ReplaySession;
using replay::Token;

const std::string kTooOld =
    "box: Virhe! | T\xC3\xA4t\xC3\xA4 rivi\xC3\xA4 ei voi en\xC3\xA4\xC3\xA4 korjata. | ok";

struct TState {
  std::vector<std::string> tape;
  std::string total, entry;
  std::string out;
  std::string script;  // as played
  bool operator==(const TState& o) const {
    return tape == o.tape && total == o.total && entry == o.entry;
  }
};

std::ostream& operator<<(std::ostream& os, const TState& s) {
  for (const std::string& l : s.tape) os << '|' << l << "|\n";
  return os << "total |" << s.total << "| entry |" << s.entry << "|\n";
}

std::vector<fuzzkeys::Step> Steps(const std::string& script) {
  std::vector<Token> tokens;
  replay::ParseError error;
  EXPECT_TRUE(replay::ParseScript(script, tokens, error)) << replay::FormatParseError(error);
  std::vector<fuzzkeys::Step> steps;
  for (Token& t : tokens) steps.push_back({std::move(t), -1});
  return steps;
}

// Plays the steps in a program over dir (its files kept), then closes it; the
// state after the last step the program took.
TState PlayIn(const std::string& dir, const std::vector<fuzzkeys::Step>& steps) {
  TState s;
  std::ostringstream out;
  ReplayOptions o;
  o.dir = dir;
  auto keep = [&](ReplaySession& session) {
    if (!session.Running()) return;
    const replay::ReplayState st = session.State();
    s.tape = st.tape;
    s.total = st.total;
    s.entry = st.entry;
  };
  {
    ReplaySession session(o, out);
    session.Start();
    for (const fuzzkeys::Step& step : steps) {
      Token t = step.token;
      if (step.fromEnd >= 0) {
        const TLaskinForm* f = session.Form();
        const int count = f ? f->ListBox->Items.Count() : 0;
        t.a = std::max(0, count - 1 - step.fromEnd);
        t.source = "{select:" + std::to_string(t.a) + "}";
      }
      if (t.kind == replay::TokenKind::Export) t.text = dir + "/export.txt";
      s.script += fuzzkeys::ScriptText(t);
      // What the keys gave, kept before a token that may end the program.
      const bool mayClose = t.kind == replay::TokenKind::Close ||
                            t.kind == replay::TokenKind::Restart ||
                            t.kind == replay::TokenKind::Session ||
                            (t.kind == replay::TokenKind::Key && (t.shift & ssAlt) != 0);
      if (mayClose) keep(session);
      session.Play(t);
    }
    keep(session);
  }
  s.out = out.str();
  return s;
}

TState Play(const std::string& dir, const std::string& script) {
  return PlayIn(dir, Steps(script));
}

TState Play(const std::string& script) {
  const TempFolder folder("zq-journal-test");
  return Play(folder.Path(), script);
}

std::string Journal(const std::string& dir) { return ReadFile(dir + "/zq-vudavu.jnl"); }

std::vector<std::string> Aside(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n.size() > 14 && n.rfind("zq-vudavu-", 0) == 0 && n.substr(n.size() - 4) == ".jnl")
      names.push_back(n);
  }
  return names;
}

// What the program wrote as its journal, played by the runner from the
// start in a folder of its own, gives the tape, total and entry the keys gave.
void ExpectJournalReplays(const std::vector<fuzzkeys::Step>& steps, const std::string& what) {
  const TempFolder a("zq-journal-keys"), b("zq-journal-replay");
  const TState keys = PlayIn(a.Path(), steps);
  // Every start found the journal in step with the tape.
  EXPECT_TRUE(Aside(a.Path()).empty()) << what;
  const std::string journal = Journal(a.Path());
  ASSERT_FALSE(journal.empty()) << what;
  // Through the runner's own command line path.
  std::ostringstream out, err;
  ReplayOptions options;
  options.dir = b.Path();
  ASSERT_EQ(replay::RunReplay(journal, options, out, err), 0) << err.str();
  TState replayed;
  const std::string printed = out.str();
  const size_t tape = printed.rfind("tape:\n");
  ASSERT_NE(tape, std::string::npos);
  std::istringstream lines(printed.substr(tape + 6));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("total: |", 0) == 0) {
      replayed.total = cp1252::FromUtf8(line.substr(8, line.size() - 9));
    } else if (line.rfind("entry: |", 0) == 0) {
      replayed.entry = cp1252::FromUtf8(line.substr(8, line.size() - 9));
      break;
    } else {
      replayed.tape.push_back(cp1252::FromUtf8(line.substr(1, line.size() - 2)));
    }
  }
  EXPECT_EQ(replayed, keys) << what << "\n-- script:\n"
                            << keys.script << "\n-- journal:\n"
                            << journal << "-- output:\n"
                            << keys.out;
  EXPECT_EQ(ReadFile(b.Path() + "/zq-vudavu.log"), ReadFile(a.Path() + "/zq-vudavu.log")) << what;
  // The runner's own journal of it says the same (but for the lines its
  // first session found: a journal trimmed at a clear of the tape began
  // over a tape the clear took away).
  auto tail = [](const std::string& j) { return j.substr(std::min(j.size(), j.find('\n'))); };
  EXPECT_EQ(tail(Journal(b.Path())), tail(journal)) << what;
}

TEST(JournalFile, ReplaysToTheTapeForTableRows) {
  const char* rows[] = {
      "5+3{Enter}",
      "5+3={restart}7*2=",
      "{click:MnNauhalaskin}3*4+10+={restart}2/3*4+",
      "12.5+{clip:1,25 EUR}{Ctrl+V}+{select:1}{Ins}*2={click:MnN2}",
      "{clip:a}}b}{Ctrl+V}+9R+{click:MnNeliojuuri}=",
      "8/0={Esc}4-{Back}5+",
      "5+3={Ctrl+Del}7+={restart}2+",
      "5+3={minimize}{tray:left}4+={restart}{Ctrl+Z}6+",
      "1+2+3+{select:3}{correct:20}4+{select:4}{Del}{Ctrl+Z}{Ctrl+Y}",
      "1+2+{restart}3+{select:2}{correct:9}{restart}{select:5}{Del}=",
      "5+3={restart}{Ctrl+Z}{Ctrl+Z}{Ctrl+Z}1+",
      "{click:MnNauhalaskin}{restart}{click:MnNauhalaskin}4+{restart}",
      "2147483647*2={Esc}1+",
      // Undone back past the clear's session, which the file began with.
      "1+2+{restart}{Ctrl+Y}3+{Ctrl+Del}4+{deactivate}{Ctrl+Z}{Ctrl+Z}{Ctrl+Z}{Ctrl+Z}{Ctrl+Z}5+",
  };
  for (const char* row : rows) ExpectJournalReplays(Steps(row), row);
}

std::vector<std::string> SeedFiles() {
  std::vector<std::string> names;
  const fs::path corpus = fs::path(ZQ_SOURCE_DIR) / "fuzz" / "corpus" / "fuzz_keys";
  for (const auto& e : fs::directory_iterator(corpus))
    if (e.is_regular_file()) names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<fuzzkeys::Step> Decoded(const std::string& input) {
  return fuzzkeys::Decode(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

TEST(JournalFile, ReplaysToTheTapeForTheFuzzersSeeds) {
  for (const std::string& seed : SeedFiles()) ExpectJournalReplays(Decoded(ReadFile(seed)), seed);
}

TEST(JournalFile, ReplaysToTheTapeForRandomScripts) {
  std::mt19937 rng(19);
  for (int i = 0; i < 120; ++i) {
    std::string input(200 + rng() % 400, '\0');
    for (char& c : input) c = static_cast<char>(rng());
    // Mostly digits and operators, as a user types: more of it reaches the tape.
    for (size_t k = 0; k < input.size(); k += 2) input[k] = "0123456789+-*/=.\r"[rng() % 17];
    ExpectJournalReplays(Decoded(input), "random input " + std::to_string(i));
  }
}

// A change made after a restart on a line of an earlier run gives what the
// same change made in that run gives.
TEST(JournalFile, AnEarlierRunsLinesAreCorrectedAsInTheirOwnRun) {
  struct TCase {
    const char* before;  // the earlier run
    const char* change;  // on one of its lines
    const char* after;   // typed in the later run, before the change
  } cases[] = {
      {"5+3=7+", "{select:1}{correct:6}", ""},
      {"5+3=7+", "{select:2}{Del}", "2+"},
      {"{click:MnNauhalaskin}10+4*3+=", "{select:2}{correct:2,5}", "1+="},
      {"1+2+{restart}3+4+", "{select:1}{correct:100}", "="},
      {"5+3={Ctrl+Del}2+4+", "{select:1}{correct:12}", "3="},
      {"9R+1=", "{select:1}{correct:16}", ""},
      {"6+{select:1}{Ins}*3=", "{select:1}{correct:5}", "+"},
  };
  for (const TCase& c : cases) {
    const std::string in = std::string(c.before) + c.change + "{restart}" + c.after;
    const std::string across = std::string(c.before) + "{restart}" + c.after + c.change;
    const TState inRun = Play(in), acrossRestart = Play(across);
    EXPECT_EQ(acrossRestart, inRun) << across << "\n" << acrossRestart.out;
    EXPECT_EQ(acrossRestart.out.find("box:"), std::string::npos) << acrossRestart.out;
  }
  // Undo reaches back into the earlier run: its last change, as just before it.
  EXPECT_EQ(Play("5+3=7+{restart}{Ctrl+Z}{Ctrl+Z}"), Play("5+3=7+{Ctrl+Z}"));
}

TEST(JournalFile, ACorrectionAcrossARestartIsKeptForTheNextRun) {
  const TempFolder folder("zq-journal-test");
  Play(folder.Path(), "5+3=");
  Play(folder.Path(), "{select:1}{correct:6}");
  const TState third = Play(folder.Path(), "{select:1}{correct:7}");
  EXPECT_EQ(third.out.find("box:"), std::string::npos) << third.out;
  EXPECT_EQ(third.tape[3], "=         10");
  // Written whole after the correction: the runner plays it to the same tape.
  const TempFolder other("zq-journal-test");
  EXPECT_EQ(Play(other.Path(), Journal(folder.Path())).tape, third.tape);
}

// Where journal and tape disagree, the journal goes aside under a dated name
// and only what is typed from then on can be corrected.
TEST(JournalFile, ADisagreeingJournalIsSetAside) {
  struct TCase {
    const char* what;
    void (*damage)(const std::string& dir);
  } cases[] = {
      {"edited tape",
       [](const std::string& dir) {
         std::string tape = ReadFile(dir + "/zq-vudavu.log");
         tape.replace(tape.find('5'), 1, "4");
         WriteFile(dir + "/zq-vudavu.log", tape);
       }},
      {"missing journal", [](const std::string& dir) { fs::remove(dir + "/zq-vudavu.jnl"); }},
      {"tape copied from elsewhere",
       [](const std::string& dir) {
         const TempFolder other("zq-journal-other");
         Play(other.Path(), "5+4=");
         fs::copy_file(other.Path() + "/zq-vudavu.log", dir + "/zq-vudavu.log",
                       fs::copy_options::overwrite_existing);
       }},
      {"journal behind the tape",
       [](const std::string& dir) {
         std::string j = Journal(dir);
         j.resize(j.rfind("=\n"));
         WriteFile(dir + "/zq-vudavu.jnl", j);
       }},
      {"journal cut in a line",
       [](const std::string& dir) {
         std::string j = Journal(dir);
         WriteFile(dir + "/zq-vudavu.jnl", j + "{clip:12");
       }},
      {"not a journal",
       [](const std::string& dir) { WriteFile(dir + "/zq-vudavu.jnl", "hello\n"); }},
  };
  for (const TCase& c : cases) {
    const TempFolder folder("zq-journal-test");
    Play(folder.Path(), "5+3=");
    const std::string journal = Journal(folder.Path());
    c.damage(folder.Path());
    const std::string before = ReadFile(folder.Path() + "/zq-vudavu.jnl");
    // The old line is too old; the one typed now is corrected.
    const TState r = Play(folder.Path(), "{select:1}{F2}9+{select:5}{correct:8}");
    EXPECT_NE(r.out.find(kTooOld), std::string::npos) << c.what << "\n" << r.out;
    EXPECT_NE(r.out.find("edit: line 5 | 9 | 8"), std::string::npos) << c.what << "\n" << r.out;
    const std::vector<std::string> aside = Aside(folder.Path());
    if (before.empty()) {
      EXPECT_TRUE(aside.empty()) << c.what;
    } else {
      ASSERT_EQ(aside.size(), 1u) << c.what;
      EXPECT_EQ(ReadFile(folder.Path() + "/" + aside[0]), before) << c.what;
    }
    // The new journal begins with this run, over the tape it found.
    const std::string now = Journal(folder.Path());
    EXPECT_EQ(now.rfind("{session:", 0), 0u) << c.what << "\n" << now;
    EXPECT_EQ(now.find("{session:", 1), std::string::npos) << c.what << "\n" << now;
    EXPECT_NE(now.find("\n8\n+\n"), std::string::npos) << c.what << "\n" << now;
  }
}

TEST(JournalFile, AClearOfTheTapeTrimsWhatTheNextRunLoads) {
  const TempFolder folder("zq-journal-test");
  Play(folder.Path(), "1+2+3+={restart}4+");
  Play(folder.Path(), "{restart}5+6+{Ctrl+Del}7+8+");
  const std::string journal = Journal(folder.Path());
  EXPECT_EQ(journal.rfind("{session:", 0), 0u);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), '{') -
                std::count(journal.begin(), journal.end(), '}'),
            0);
  // Only the run of the clear is left.
  size_t sessions = 0;
  for (size_t at = journal.find("{session:"); at != std::string::npos;
       at = journal.find("{session:", at + 1))
    ++sessions;
  EXPECT_EQ(sessions, 1u) << journal;
  // What was typed after the clear is still corrected as in its own run.
  EXPECT_EQ(Play(folder.Path(), "{select:0}{correct:9}").tape,
            Play("1+2+3+={restart}4+{restart}5+6+{Ctrl+Del}9+8+{restart}").tape);
}

// The journal holds the last TJournal::kDefaultLimit events: what is older
// goes from it, and from the file, with the lines it wrote.
TEST(JournalFile, IsBounded) {
  const TempFolder folder("zq-journal-test");
  const size_t limit = TJournal::kDefaultLimit;
  auto sums = [](size_t events) {
    std::string keys;
    for (size_t i = 0; i < events / 3; ++i) keys += "12+";
    return keys;
  };
  Play(folder.Path(), sums(limit * 2 / 5) + "{restart}" + sums(limit * 7 / 10));
  const size_t second = 2 + limit * 2 / 5 / 3;  // the second run's first line
  const TState r = Play(folder.Path(), "{select:1}{F2}{select:" + std::to_string(second + 5) +
                                           "}{correct:13}{select:" + std::to_string(second - 5) +
                                           "}{correct:14}");
  // The first run's first lines have gone; its last ones are still held.
  EXPECT_NE(r.out.find(kTooOld), std::string::npos) << r.out.substr(0, 2000);
  EXPECT_NE(r.out.find("edit: line " + std::to_string(second + 5) + " | 12 | 13"),
            std::string::npos);
  EXPECT_NE(r.out.find("edit: line " + std::to_string(second - 5) + " | 12 | 14"),
            std::string::npos);
  // The file begins with the second run now, and gives its tape.
  const std::string journal = Journal(folder.Path());
  EXPECT_EQ(journal.rfind("{session:" + std::to_string(second) + ",", 0), 0u)
      << journal.substr(0, 100);
  const TState next = Play(folder.Path(), "{select:" + std::to_string(second - 5) + "}{F2}");
  EXPECT_NE(next.out.find(kTooOld), std::string::npos);
}

TEST(JournalFile, UnreadableJournalIsSetAsideNotWrittenOver) {
  const TempFolder folder("zq-journal-test");
  std::string why;
  ASSERT_TRUE(HandToUnprivileged(folder.Path(), why)) << why;
  RunUnprivileged(folder.Path(), [&] {
    Play(folder.Path(), "5+3=");
    const std::string path = folder.Path() + "/zq-vudavu.jnl";
    const std::string old = ReadFile(path);
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    const TState r = Play(folder.Path(), "{select:1}{F2}");
    EXPECT_NE(r.out.find(kTooOld), std::string::npos) << r.out;
    const std::vector<std::string> aside = Aside(folder.Path());
    ASSERT_EQ(aside.size(), 1u);
    ::chmod((folder.Path() + "/" + aside[0]).c_str(), 0600);
    EXPECT_EQ(ReadFile(folder.Path() + "/" + aside[0]), old);
    // A new journal from this run on.
    EXPECT_EQ(Journal(folder.Path()).rfind("{session:5,", 0), 0u) << Journal(folder.Path());
  });
}

TEST(JournalFile, AJournalThatCannotBeWrittenLeavesTheTapeSaved) {
  const TempFolder folder("zq-journal-test");
  std::string why;
  ASSERT_TRUE(HandToUnprivileged(folder.Path(), why)) << why;
  RunUnprivileged(folder.Path(), [&] {
    Play(folder.Path(), "5+3=");
    const std::string path = folder.Path() + "/zq-vudavu.jnl";
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0555), 0);
    // Read and used; not written, so the next start sets it aside.
    const TState r = Play(folder.Path(), "{select:1}{correct:6}");
    EXPECT_EQ(r.out.find("box:"), std::string::npos) << r.out;
    EXPECT_EQ(r.tape[3], "=          9");
    EXPECT_NE(ReadFile(folder.Path() + "/zq-vudavu.log").find("=          9"), std::string::npos);
    ::chmod(folder.Path().c_str(), 0755);
    const TState next = Play(folder.Path(), "{select:1}{F2}");
    EXPECT_NE(next.out.find(kTooOld), std::string::npos) << next.out;
  });
}

TEST(JournalFileFormat, EveryLineReadsBackAsItsEvent) {
  const TCalcEvent events[] = {
      TCalcEvent::Typed('7'),
      TCalcEvent::Typed('\r'),
      TCalcEvent::Typed(27),
      TCalcEvent::Typed(8),
      TCalcEvent::Typed('e'),
      {TCalcCommand::Operator, 'R', 'R', {}},
      {TCalcCommand::Decimals, 2, 2, {}},
      {TCalcCommand::Decimals, static_cast<char>(-1), -1, {}},
      TCalcEvent::Of(TCalcCommand::ToggleMode),
      TCalcEvent::Of(TCalcCommand::CopyTotal),
      TCalcEvent::Of(TCalcCommand::ClearTape),
      TCalcEvent::Of(TCalcCommand::CopyFromTape, 12),
      TCalcEvent::Of(TCalcCommand::Resume),
      {TCalcCommand::Paste, 0, 0, "12,50 \x80}x"},
  };
  for (const TCalcEvent& e : events) {
    std::string line;
    ASSERT_TRUE(JournalLineOf(e, line));
    TJournalEntry back;
    ASSERT_TRUE(ParseJournalLine(line, back)) << line;
    EXPECT_EQ(back.Event.Command, e.Command) << line;
    EXPECT_EQ(back.Event.Key, e.Key) << line;
    EXPECT_EQ(back.Event.Number, e.Number) << line;
    EXPECT_EQ(back.Event.Text, e.Text) << line;
    // And the runner reads it as keys.
    std::vector<Token> tokens;
    replay::ParseError error;
    EXPECT_TRUE(replay::ParseScript(line, tokens, error)) << line;
  }
  std::string line;
  ASSERT_TRUE(JournalLineOf({TCalcCommand::Paste, 0, 0, "5\r\n6"}, line));
  EXPECT_EQ(line, "{clip:5}{click:MnLiita}");
  TJournalEntry e;
  EXPECT_TRUE(ParseJournalLine("{session:12,tape}", e));
  EXPECT_EQ(e.Kind, TJournalEntry::TKind::Session);
  EXPECT_EQ(e.Lines, 12);
  EXPECT_TRUE(e.TapeMode);
  for (const char* bad : {"", " ", "{session:1}", "{session:x,normal}", "{click:MnTulosta}",
                          "{select:3}", "{clip:5}", "{clip:5}{click:MnKopioi}", "55", "{F2}"})
    EXPECT_FALSE(ParseJournalLine(bad, e)) << bad;
}

}  // namespace
}  // namespace zq::test

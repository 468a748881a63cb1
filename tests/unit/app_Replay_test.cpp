// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The key-script runner: its reader, what it prints, and its command line.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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
using replay::RunReplay;
using replay::Token;
using replay::TokenKind;

// Checks the key-script runner from the inside out: the parser that turns text into tokens or an
// error with a position, the session that plays them, the whole run with its printed state, the
// command line, and at last the built executable started through the shell. A script is parsed
// completely before its first token is played, so a malformed one gives status 2, a single error
// line and no output. The program writes its tape and settings when it ends, so tests that look at
// the files do so after the run or after a restart. Most expectations are exact printed lines,
// which makes the output format part of what is tested.
struct Result {
  int rc = -1;
  std::string out, err;
};

// Runs in this process with string streams in place of the standard ones. With no folder named,
// the run makes a temporary one for itself, so two such calls share neither tape nor settings.
Result Replay(const std::string& script, const std::string& dir = "") {
  ReplayOptions o;
  o.dir = dir;
  std::ostringstream out, err;
  Result r;
  r.rc = RunReplay(script, o, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// A final line feed does not add an empty line: "a\nb\n" gives two lines, the same as "a\nb".
// Carriage returns would stay in the text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Searching backwards from position 0 can match only at the start of the line, so a tape line that
// merely contains the word is not taken for a box. The boxes keep the order in which they opened.
std::vector<std::string> BoxLines(const std::string& out) {
  std::vector<std::string> boxes;
  for (const std::string& l : Lines(out)) {
    if (l.rfind("box: ", 0) == 0) boxes.push_back(l);
  }
  return boxes;
}

// The last state line ("mode: ...") of an output.
std::string LastStateLine(const std::string& out) {
  // Stays empty when the output holds no state line. Each dump prints one and the end of the run
  // prints another, so the last one is the state the script ended in.
  std::string last;
  for (const std::string& l : Lines(out)) {
    if (l.rfind("mode: ", 0) == 0) last = l;
  }
  return last;
}

// ---- the reader

struct TokenCase {
  const char* script;
  TokenKind kind;
  // Key, shift and character are compared only for tokens of the Key kind; the cases of the other
  // kinds leave them at zero.
  uint16_t key = 0;
  TShiftState shift = 0;
  char ch = 0;
  std::string text = {};
  // The numeric arguments in the order the script gives them: the clock case 23:59:58.99 fills all
  // four, a selection only the first. What a token does not use is expected to be zero.
  int a = 0, b = 0, c = 0, d = 0;
};

// GoogleTest finds this by the argument's type and uses it to show the case in its messages.
// ShowText escapes control characters, so a script with a line feed in its clip text still prints
// on one line.
void PrintTo(const TokenCase& c, std::ostream* os) { *os << replay::ShowText(c.script); }

class ReplayTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(ReplayTokens, ReadAsOneToken) {
  const TokenCase& tc = GetParam();
  std::vector<Token> tokens;
  ParseError error;
  ASSERT_TRUE(ParseScript(tc.script, tokens, error)) << replay::FormatParseError(error);
  ASSERT_EQ(tokens.size(), 1u);
  const Token& t = tokens[0];
  EXPECT_EQ(t.kind, tc.kind);
  // Positions count from 1, so a script that is a single token has it at 1.
  EXPECT_EQ(t.pos, 1u);
  if (tc.kind == TokenKind::Key) {
    EXPECT_EQ(t.key, tc.key);
    EXPECT_EQ(t.shift, tc.shift);
    // Going through unsigned char makes a failure print the code as a number from 0 to 255: the
    // byte E4 shows as 228, not as a negative value or a broken character.
    EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(t.ch)),
              static_cast<int>(static_cast<unsigned char>(tc.ch)));
  }
  EXPECT_EQ(t.text, tc.text);
  EXPECT_EQ(t.a, tc.a);
  EXPECT_EQ(t.b, tc.b);
  EXPECT_EQ(t.c, tc.c);
  EXPECT_EQ(t.d, tc.d);
}

// Typed text arrives as UTF-8 and is expected as one Windows-1252 byte, so the two bytes C3 A4
// become E4. Plus and equals share a key and differ by Shift; a character with no key of its own,
// such as a brace, has key 0. In clip and export text a doubled brace stands for one: of the five
// braces that end "{clip:}}}}}" two pairs give the text "}}" and the fifth closes the token.
INSTANTIATE_TEST_SUITE_P(
    Replay, ReplayTokens,
    ::testing::Values(
        // Typed characters, as the keyboard layout types them.
        TokenCase{"5", TokenKind::Key, '5', 0, '5'},
        TokenCase{"+", TokenKind::Key, VK_OEM_PLUS, ssShift, '+'},
        TokenCase{"=", TokenKind::Key, VK_OEM_PLUS, 0, '='},
        TokenCase{"r", TokenKind::Key, 'R', 0, 'r'}, TokenCase{"{{", TokenKind::Key, 0, 0, '{'},
        TokenCase{"}", TokenKind::Key, 0, 0, '}'},
        TokenCase{"\xC3\xA4", TokenKind::Key, 0, 0, '\xE4'},      // a with diaeresis
        TokenCase{"\xE2\x82\xAC", TokenKind::Key, 0, 0, '\x80'},  // euro sign
        // Named keys.
        TokenCase{"{Enter}", TokenKind::Key, VK_RETURN, 0, '\r'},
        TokenCase{"{Esc}", TokenKind::Key, VK_ESCAPE, 0, 27},
        TokenCase{"{Back}", TokenKind::Key, VK_BACK, 0, 8},
        TokenCase{"{Space}", TokenKind::Key, VK_SPACE, 0, ' '},
        TokenCase{"{Ins}", TokenKind::Key, VK_INSERT, 0, 0},
        TokenCase{"{Del}", TokenKind::Key, VK_DELETE, 0, 0},
        TokenCase{"{Up}", TokenKind::Key, VK_UP, 0, 0},
        TokenCase{"{Down}", TokenKind::Key, VK_DOWN, 0, 0},
        TokenCase{"{PgUp}", TokenKind::Key, VK_PRIOR, 0, 0},
        TokenCase{"{PgDn}", TokenKind::Key, VK_NEXT, 0, 0},
        TokenCase{"{F1}", TokenKind::Key, VK_F1, 0, 0},
        TokenCase{"{F4}", TokenKind::Key, VK_F4, 0, 0},
        TokenCase{"{F10}", TokenKind::Key, VK_F10, 0, 0},
        TokenCase{"{Num+}", TokenKind::Key, VK_ADD, 0, '+'},
        TokenCase{"{Num-}", TokenKind::Key, VK_SUBTRACT, 0, '-'},
        TokenCase{"{a}", TokenKind::Key, 'A', 0, 'a'},
        TokenCase{"{Q}", TokenKind::Key, 'Q', 0, 'Q'},
        TokenCase{"{7}", TokenKind::Key, '7', 0, '7'},
        // Modifiers: Ctrl makes the control character of a letter, Alt none.
        TokenCase{"{Ctrl+C}", TokenKind::Key, 'C', ssCtrl, 3},
        TokenCase{"{Ctrl+c}", TokenKind::Key, 'C', ssCtrl, 3},
        TokenCase{"{Ctrl+Shift+C}", TokenKind::Key, 'C', ssCtrl | ssShift, 3},
        TokenCase{"{Shift+Ctrl+C}", TokenKind::Key, 'C', ssCtrl | ssShift, 3},
        TokenCase{"{Shift+Ins}", TokenKind::Key, VK_INSERT, ssShift, 0},
        TokenCase{"{Ctrl+Ins}", TokenKind::Key, VK_INSERT, ssCtrl, 0},
        TokenCase{"{Ctrl+Del}", TokenKind::Key, VK_DELETE, ssCtrl, 0},
        TokenCase{"{Alt+F4}", TokenKind::Key, VK_F4, ssAlt, 0},
        TokenCase{"{Ctrl+Num+}", TokenKind::Key, VK_ADD, ssCtrl, 0},
        TokenCase{"{Ctrl+Num-}", TokenKind::Key, VK_SUBTRACT, ssCtrl, 0},
        TokenCase{"{Ctrl+Enter}", TokenKind::Key, VK_RETURN, ssCtrl, 0},
        TokenCase{"{Shift+Enter}", TokenKind::Key, VK_RETURN, ssShift, '\r'},
        TokenCase{"{Alt+Ctrl+a}", TokenKind::Key, 'A', ssAlt | ssCtrl, 0},
        TokenCase{"{Ctrl+Alt+Shift+5}", TokenKind::Key, '5', ssAlt | ssCtrl | ssShift, 0},
        // Actions.
        TokenCase{"{click:MnN2}", TokenKind::Click, 0, 0, 0, "MnN2"},
        TokenCase{"{click:MnNauhalaskin}", TokenKind::Click, 0, 0, 0, "MnNauhalaskin"},
        TokenCase{"{click:MnTietoaohjelmasta}", TokenKind::Click, 0, 0, 0, "MnTietoaohjelmasta"},
        TokenCase{"{select:0}", TokenKind::Select},
        TokenCase{"{select:12}", TokenKind::Select, 0, 0, 0, "", 12},
        TokenCase{"{dblclick}", TokenKind::DblClick},
        TokenCase{"{rclick:10,-2}", TokenKind::RClick, 0, 0, 0, "", 10, -2},
        TokenCase{"{clip:12,5}", TokenKind::Clip, 0, 0, 0, "12,5"},
        TokenCase{"{clip:}", TokenKind::Clip, 0, 0, 0, ""},
        TokenCase{"{clip:a}}b{c}", TokenKind::Clip, 0, 0, 0, "a}b{c"},
        TokenCase{"{clip:}}}}}", TokenKind::Clip, 0, 0, 0, "}}"},
        TokenCase{"{clip: 1\n2\t}", TokenKind::Clip, 0, 0, 0, " 1\n2\t"},
        TokenCase{"{clip:\xE2\x82\xAC"
                  "5\xC3\xA9}",
                  TokenKind::Clip, 0, 0, 0,
                  "\x80"
                  "5\xE9"},
        TokenCase{"{export:out.csv}", TokenKind::Export, 0, 0, 0, "out.csv"},
        TokenCase{"{export:/tmp/a b}}c.TXT}", TokenKind::Export, 0, 0, 0, "/tmp/a b}c.TXT"},
        // A path keeps its UTF-8 bytes: file names are not 1252 text.
        TokenCase{"{export:â.txt}", TokenKind::Export, 0, 0, 0, "â.txt"},
        TokenCase{"{Ctrl+P}", TokenKind::Key, 'P', ssCtrl, 16},
        TokenCase{"{click:MnTallenna}", TokenKind::Click, 0, 0, 0, "MnTallenna"},
        TokenCase{"{answer:ok}", TokenKind::Answer, 0, 0, 0, "", IDOK},
        TokenCase{"{answer:cancel}", TokenKind::Answer, 0, 0, 0, "", IDCANCEL},
        TokenCase{"{minimize}", TokenKind::Minimize}, TokenCase{"{maximize}", TokenKind::Maximize},
        TokenCase{"{restore}", TokenKind::Restore},
        TokenCase{"{resize:300,200}", TokenKind::Resize, 0, 0, 0, "", 300, 200},
        TokenCase{"{move:-5,7}", TokenKind::Move, 0, 0, 0, "", -5, 7},
        TokenCase{"{tray:left}", TokenKind::Tray, 0, 0, 0, "", WM_LBUTTONDOWN},
        TokenCase{"{tray:right}", TokenKind::Tray, 0, 0, 0, "", WM_RBUTTONDOWN},
        TokenCase{"{tray:515}", TokenKind::Tray, 0, 0, 0, "", 515},
        TokenCase{"{deactivate}", TokenKind::Deactivate},
        TokenCase{"{activate}", TokenKind::Activate}, TokenCase{"{close}", TokenKind::Close},
        TokenCase{"{restart}", TokenKind::Restart},
        TokenCase{"{clock:23:59:58.99}", TokenKind::Clock, 0, 0, 0, "", 23, 59, 58, 99},
        TokenCase{"{clock:00:00:00.00}", TokenKind::Clock}, TokenCase{"{dump}", TokenKind::Dump},
        // A journal's session: the tape's lines then, and its mode.
        TokenCase{"{session:12,normal}", TokenKind::Session, 0, 0, 0, {}, 12, 0},
        TokenCase{"{session:0,tape}", TokenKind::Session, 0, 0, 0, {}, 0, 1}));

TEST(ReplayReader, BlanksAndLineEndsArePassedOverAndPositionsCountCharacters) {
  std::vector<Token> tokens;
  ParseError error;
  // The a-umlaut is two bytes but one character.
  ASSERT_TRUE(ParseScript(" 5\t+\r\n\xC3\xA4{Enter}{{x", tokens, error));
  // Counted by hand: blank 1, the five 2, tab 3, plus 4, the line end 5 and 6, the umlaut 7,
  // {Enter} 8 to 14, the doubled brace 15 and 16, x 17. Counting bytes would put everything after
  // the umlaut one too far.
  std::vector<size_t> positions;
  for (const Token& t : tokens) positions.push_back(t.pos);
  EXPECT_EQ(positions, (std::vector<size_t>{2, 4, 7, 8, 15, 17}));
  EXPECT_EQ(tokens[3].source, "{Enter}");
  EXPECT_EQ(tokens[4].source, "{{");
  EXPECT_EQ(tokens[4].ch, '{');
}

// Having nothing to play is not an error: both calls succeed and leave the list empty.
TEST(ReplayReader, EmptyScriptHasNoTokens) {
  std::vector<Token> tokens;
  ParseError error;
  EXPECT_TRUE(ParseScript("", tokens, error));
  EXPECT_TRUE(ParseScript(" \n\t\r", tokens, error));
  EXPECT_TRUE(tokens.empty());
}

struct BadCase {
  const char* script;
  // Counts characters from 1, like the position of a token, and points at the start of the bad
  // token, not at the character inside it that is wrong.
  size_t pos;
  const char* shown;  // the token as the message names it
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << replay::ShowText(c.script); }

class ReplayMalformed : public ::testing::TestWithParam<BadCase> {};

// The same script goes through the parser alone and then through a whole run, and the run must
// print precisely the parser's message. This keeps the two from drifting apart.
TEST_P(ReplayMalformed, NamedWithItsPosition) {
  const BadCase& bc = GetParam();
  std::vector<Token> tokens;
  ParseError error;
  ASSERT_FALSE(ParseScript(bc.script, tokens, error));
  EXPECT_EQ(error.pos, bc.pos);
  const std::string message = replay::FormatParseError(error);
  // With the quotes included, the search proves that the message shows the whole token and nothing
  // more around it.
  EXPECT_NE(message.find(std::string("\"") + bc.shown + "\""), std::string::npos) << message;
  EXPECT_NE(message.find("at character " + std::to_string(bc.pos)), std::string::npos) << message;

  // The whole run: nothing played, one line on the error stream.
  const Result r = Replay(bc.script);
  EXPECT_EQ(r.rc, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, message + "\n");
}

// Names are case-sensitive and take no blanks. Clock fields have two digits and a limit, so hour
// 24 and minute 60 are refused. In "{clip:a}}" the two braces are one escaped brace, so the token
// has no end. The position counts characters even before a broken byte: after two umlauts, four
// bytes, the stray FF is at 3.
INSTANTIATE_TEST_SUITE_P(
    Replay, ReplayMalformed,
    ::testing::Values(
        BadCase{"{Foo}", 1, "{Foo}"}, BadCase{"5+{}", 3, "{}"}, BadCase{"12{Enter", 3, "{Enter"},
        BadCase{"{enter}", 1, "{enter}"}, BadCase{"{ Enter}", 1, "{ Enter}"},
        BadCase{"{F3}", 1, "{F3}"}, BadCase{"{Ctrl+}", 1, "{Ctrl+}"},
        BadCase{"{Ctrl+Ctrl+C}", 1, "{Ctrl+Ctrl+C}"}, BadCase{"{Ctrl}", 1, "{Ctrl}"},
        BadCase{"{Ctrl+ab}", 1, "{Ctrl+ab}"}, BadCase{"{Ctrl+Num*}", 1, "{Ctrl+Num*}"},
        BadCase{"{+}", 1, "{+}"}, BadCase{"x{\xC3\xA4}", 2, "{\xC3\xA4}"},
        BadCase{"{click:MnFoo}", 1, "{click:MnFoo}"}, BadCase{"{click:}", 1, "{click:}"},
        BadCase{"{click:Edit}", 1, "{click:Edit}"}, BadCase{"{click:mnn2}", 1, "{click:mnn2}"},
        BadCase{"{select:}", 1, "{select:}"}, BadCase{"{select:-1}", 1, "{select:-1}"},
        BadCase{"{select:1x}", 1, "{select:1x}"},
        BadCase{"{select:1234567890}", 1, "{select:1234567890}"},
        BadCase{"{rclick:1}", 1, "{rclick:1}"}, BadCase{"{rclick:1,}", 1, "{rclick:1,}"},
        BadCase{"{resize:-1,2}", 1, "{resize:-1,2}"},
        BadCase{"{resize:100000,2}", 1, "{resize:100000,2}"},
        BadCase{"{move:1,2,3}", 1, "{move:1,2,3}"}, BadCase{"{answer:yes}", 1, "{answer:yes}"},
        BadCase{"{answer:OK}", 1, "{answer:OK}"}, BadCase{"{tray:middle}", 1, "{tray:middle}"},
        BadCase{"{tray:}", 1, "{tray:}"}, BadCase{"{clock:24:00:00.00}", 1, "{clock:24:00:00.00}"},
        BadCase{"{clock:12:60:00.00}", 1, "{clock:12:60:00.00}"},
        BadCase{"{clock:1:00:00.00}", 1, "{clock:1:00:00.00}"},
        BadCase{"{clock:12:00:00}", 1, "{clock:12:00:00}"}, BadCase{"{dump:1}", 1, "{dump:1}"},
        BadCase{"{Dump}", 1, "{Dump}"}, BadCase{"{session:12}", 1, "{session:12}"},
        BadCase{"{session:,tape}", 1, "{session:,tape}"},
        BadCase{"{session:1,Tape}", 1, "{session:1,Tape}"},
        // A typed character without a Windows-1252 form.
        BadCase{"ab\xE2\x98\x83", 3, "\xE2\x98\x83"},
        // Bytes that are not UTF-8: a stray continuation, a cut sequence, an
        // overlong form and a surrogate.
        BadCase{"\xC3\xA4\xC3\xB6\xFF", 3, "\\xFF"}, BadCase{"1\x80", 2, "\\x80"},
        BadCase{"12\xC3", 3, "\\xC3"}, BadCase{"\xC0\xAF", 1, "\\xC0"},
        BadCase{"\xED\xA0\x80", 1, "\\xED"},
        // The clip text runs to a lone closing brace; "}}" is not one.
        BadCase{"{clip:abc", 1, "{clip:abc"}, BadCase{"{clip:a}}", 1, "{clip:a}}"},
        // The export path names its type; it too runs to a lone closing brace.
        BadCase{"5{export:out.pdf}", 2, "{export:out.pdf}"}, BadCase{"{export:}", 1, "{export:}"},
        BadCase{"{export:csv}", 1, "{export:csv}"}, BadCase{"{export:a.txt", 1, "{export:a.txt"},
        BadCase{"{export:a.txt}}", 1, "{export:a.txt}}"},
        // A control character in the token is shown escaped: one line.
        BadCase{"{Ent\ner}", 1, "{Ent\\x0Aer}"}));

// The file system would end the name at the NUL and write another file.
TEST(ReplayReader, AnExportPathWithANulByteIsMalformed) {
  // The explicit lengths keep the NUL bytes in the strings; built from the bare literals, the
  // first path would be empty and the second just "x". The token follows the typed 5, hence
  // position 2.
  for (const std::string& path : {std::string("\0\0t.csv", 7), std::string("x\0.txt", 6)}) {
    std::vector<Token> tokens;
    ParseError error;
    ASSERT_FALSE(ParseScript("5{export:" + path + "}", tokens, error));
    EXPECT_EQ(error.pos, 2u);
    EXPECT_EQ(error.reason, "a path without a NUL byte expected");
    EXPECT_NE(replay::FormatParseError(error).find("\\x00"), std::string::npos);
  }
}

// An unclosed token runs to the end of the script, here over 500 characters. The message must keep
// its beginning, so that it can be recognised, and stay short enough for one line of error output.
TEST(ReplayReader, ALongUnclosedTokenIsCutInTheMessage) {
  std::vector<Token> tokens;
  ParseError error;
  ASSERT_FALSE(ParseScript("1{clip:" + std::string(500, 'x'), tokens, error));
  const std::string message = replay::FormatParseError(error);
  EXPECT_EQ(error.pos, 2u);
  EXPECT_LT(message.size(), 150u);
  EXPECT_NE(message.find("{clip:xxx"), std::string::npos);
}

// ---- what it prints

TEST(ReplayShowText, ControlCharactersEscapedTheRestAsUtf8) {
  struct {
    // The bytes are Windows-1252 as the program holds them, and the shown form is UTF-8. One input
    // is written as two literals because a hex escape takes every hex digit that follows: joined,
    // the b would become part of the escape.
    std::string bytes, shown;
  } cases[] = {
      {"", ""},
      {"  =   5", "  =   5"},
      {"a\x01"
       "b",
       "a\\x01b"},
      {"\r\n\t\x1F\x7F", "\\x0D\\x0A\\x09\\x1F\\x7F"},
      {"\xE4\x80\xFF", "\xC3\xA4\xE2\x82\xAC\xC3\xBF"},
      {std::string("x\0y", 3), "x\\x00y"},
  };
  // An escaped character is a backslash, an x and two capital hex digits. That keeps each tape
  // line on one printed line, whatever bytes it holds.
  for (const auto& c : cases) EXPECT_EQ(replay::ShowText(c.bytes), c.shown) << c.bytes;
}

// The first worked sequence of the normal mode.
TEST(ReplayOutput, FiveAddThreeEqualsEqualsAdd) {
  // The first plus finishes the line with 5, and the first equals adds 3 and writes 8. The second
  // equals repeats the last operation, 8 + 3 = 11. The last plus carries 11 on as the first
  // operand of a new sum and leaves its sign on the current line. The tape begins with an empty
  // line, which is why the 5 is at index 1.
  const Result r = Replay("5+3==+");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "tape:\n"
            "||\n"
            "|           5|\n"
            "|+          3|\n"
            "|=          8|\n"
            "|+          3|\n"
            "|=         11|\n"
            "|          11|\n"
            "|+|\n"
            "total: |          11|\n"
            "entry: ||\n"
            "mode: normal decimals: -1 font: 12 focus: entry window: normal 75,724,175,231\n");
}

TEST(ReplayOutput, BlanksAndLineEndsDoNotChangeWhatIsTyped) {
  // Comparing two whole outputs covers tape, total, entry and state line at once, without
  // repeating the expected text.
  EXPECT_EQ(Replay(" 5 +\n3\r\n=\t= + ").out, Replay("5+3==+").out);
  // Enter is a different key from equals, yet must leave the same tape, also when pressed twice to
  // repeat the addition.
  EXPECT_EQ(Replay("5+3{Enter}{Enter}+").out, Replay("5+3==+").out);
}

TEST(ReplayOutput, EveryDumpAndTheEndPrintTheState) {
  // Three states are printed: the first dump before anything is typed, the second after the 5, and
  // the one at the end of the run, which comes without being asked for.
  const Result r = Replay("{dump}5{dump}");
  const std::vector<std::string> lines = Lines(r.out);
  std::vector<std::string> entries;
  for (const std::string& l : lines) {
    if (l.rfind("entry: ", 0) == 0) entries.push_back(l);
  }
  EXPECT_EQ(entries, (std::vector<std::string>{"entry: ||", "entry: |5|", "entry: |5|"}));
}

struct StateCase {
  const char* script;
  const char* state;  // the last state line
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.script; }

class ReplayStates : public ::testing::TestWithParam<StateCase> {};

// Compares the complete line, so a case about one setting also proves that the others stayed at
// their start values.
TEST_P(ReplayStates, StateLine) {
  const Result r = Replay(GetParam().script);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(LastStateLine(r.out), GetParam().state) << r.out;
}

// The four window numbers are left, top, width and height, as the move and resize case shows. A
// hidden or maximized window still reports its normal rectangle. Decimals of -1 stand for
// floating, which MnLiukuva sets again after a fixed number was chosen. The larger font also
// widens the window, from 175 to 189. Tray message 513 is the left button pressed, so it must act
// as the named form does.
INSTANTIATE_TEST_SUITE_P(
    Replay, ReplayStates,
    ::testing::Values(
        StateCase{"",
                  "mode: normal decimals: -1 font: 12 focus: entry window: normal 75,724,175,231"},
        StateCase{"{click:MnN2}",
                  "mode: normal decimals: 2 font: 12 focus: entry window: normal 75,724,175,231"},
        StateCase{"{click:MnN0}",
                  "mode: normal decimals: 0 font: 12 focus: entry window: normal 75,724,175,231"},
        StateCase{"{click:MnN3}{click:MnLiukuva}",
                  "mode: normal decimals: -1 font: 12 focus: entry window: normal 75,724,175,231"},
        StateCase{"{click:MnNauhalaskin}",
                  "mode: tape decimals: -1 font: 12 focus: entry window: normal 75,724,175,231"},
        StateCase{"{Ctrl+Num+}",
                  "mode: normal decimals: -1 font: 13 focus: entry window: normal 75,724,189,231"},
        StateCase{"5+3={select:1}",
                  "mode: normal decimals: -1 font: 12 focus: tape window: normal 75,724,175,231"},
        StateCase{"{move:10,20}{resize:300,200}",
                  "mode: normal decimals: -1 font: 12 focus: entry window: normal 10,20,300,200"},
        StateCase{
            "{maximize}",
            "mode: normal decimals: -1 font: 12 focus: entry window: maximized 75,724,175,231"},
        StateCase{"{maximize}{restore}",
                  "mode: normal decimals: -1 font: 12 focus: entry window: normal 75,724,175,231"},
        // The notification icon is shown: minimising hides the window there,
        // its left button brings it back and its right button hides it.
        StateCase{"{minimize}",
                  "mode: normal decimals: -1 font: 12 focus: entry window: hidden 75,724,175,231"},
        StateCase{"{minimize}{tray:left}",
                  "mode: normal decimals: -1 font: 12 focus: entry window: normal 75,724,175,231"},
        StateCase{"{minimize}{tray:513}",
                  "mode: normal decimals: -1 font: 12 focus: entry window: normal 75,724,175,231"},
        StateCase{"{tray:right}",
                  "mode: normal decimals: -1 font: 12 focus: entry window: hidden 75,724,175,231"},
        StateCase{
            "{close}",
            "mode: normal decimals: -1 font: 12 focus: entry window: hidden 75,724,175,231"}));

TEST(ReplayOutput, TheEntryAndTotalLines) {
  const Result r = Replay("5+3=12");
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 3u);
  // The output ends with the total, the entry and the state line, so these two are found from the
  // end, however long the tape is. Typing 12 after the equals starts a new entry while the total
  // still shows 8.
  EXPECT_EQ(lines[lines.size() - 3], "total: |           8|");
  EXPECT_EQ(lines[lines.size() - 2], "entry: |12|");
}

TEST(ReplayOutput, ClipboardPasteAndDoubleClick) {
  // The pasted decimal comma becomes a point in the entry. In the last case index 1 is the line
  // with the 5, since the tape starts with an empty line, and the double click brings its number
  // into the entry.
  struct {
    const char* script;
    const char* entry;
  } cases[] = {
      {"{clip:12,5}{Shift+Ins}", "entry: |12.5|"},
      // The clipboard is the desktop's: it outlives the program.
      {"{clip:7,25}{restart}{Shift+Ins}", "entry: |7.25|"},
      {"5+3={select:1}{dblclick}", "entry: |5|"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> lines = Lines(Replay(c.script).out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], c.entry) << c.script;
  }
}

struct BoxCase {
  const char* script;
  // The complete lines in the order the boxes opened; an empty list demands that none opened at
  // all.
  std::vector<std::string> boxes;
  const char* window;  // how the window ends: normal or hidden
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.script; }

class ReplayBoxes : public ::testing::TestWithParam<BoxCase> {};

TEST_P(ReplayBoxes, EachBoxAsItOpens) {
  const Result r = Replay(GetParam().script);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(BoxLines(r.out), GetParam().boxes);
  // Only the start of the window state is searched, so the rectangle that follows it does not
  // matter here.
  EXPECT_NE(LastStateLine(r.out).find(std::string("window: ") + GetParam().window),
            std::string::npos)
      << r.out;
}

// An answer is given before the key that opens the box, and answers are used up one per box in
// order: after cancel and ok, the first Alt+F4 leaves the window open and the second closes it. A
// box without a prepared answer gets ok, so a script cannot hang on one.
INSTANTIATE_TEST_SUITE_P(
    Replay, ReplayBoxes,
    ::testing::Values(BoxCase{"5+3=", {}, "normal"},
                      BoxCase{"5/0=", {"box: Virhe! | Jako nollalla | ok"}, "normal"},
                      BoxCase{"{Alt+F4}", {"box: ZQ Vudavu | Suljetaan ohjelma. | ok"}, "hidden"},
                      BoxCase{"{answer:cancel}{Alt+F4}",
                              {"box: ZQ Vudavu | Suljetaan ohjelma. | cancel"},
                              "normal"},
                      BoxCase{"{answer:cancel}{answer:ok}{Alt+F4}{Alt+F4}",
                              {"box: ZQ Vudavu | Suljetaan ohjelma. | cancel",
                               "box: ZQ Vudavu | Suljetaan ohjelma. | ok"},
                              "hidden"},
                      // The information dialog too, its line feeds shown as \n.
                      BoxCase{"{F1}",
                              {"box: ZQ Vudavu | ZQ-Vudavu\\n\\nNelilaskin nauhalla ilman "
                               "numeron\xC3\xA4pp\xC3\xA4imi\xC3\xA4."
                               "\\n\\nVersio 2.0.18  6.2.2025\\nTekij\xC3\xA4: "
                               "ZQ-Vudavu-tiimi\\nLinux-versio\\nC++ ja Qt 6 | ok"},
                              "normal"},
                      BoxCase{"{click:MnTietoaohjelmasta}",
                              {"box: ZQ Vudavu | ZQ-Vudavu\\n\\nNelilaskin nauhalla ilman "
                               "numeron\xC3\xA4pp\xC3\xA4imi\xC3\xA4."
                               "\\n\\nVersio 2.0.18  6.2.2025\\nTekij\xC3\xA4: "
                               "ZQ-Vudavu-tiimi\\nLinux-versio\\nC++ ja Qt 6 | ok"},
                              "normal"}));

// ---- sessions, files and the per-event hook

class ReplayDir : public ::testing::Test {
 protected:
  // Must stay before dir, which is initialised from it: members are built in the order of their
  // declaration.
  test::TempFolder folder{"zq-replay-test"};
  std::string dir = folder.Path();
  std::string Log() const { return dir + "/zq-vudavu.log"; }
  std::string Ini() const { return dir + "/zq-vudavu.ini"; }
};

TEST_F(ReplayDir, TheFilesAreWrittenAtTheEndAndReadAtTheNextStart) {
  ASSERT_EQ(Replay("5+3=", dir).rc, 0);
  // The file holds the bare line with a carriage return and line feed; the bars around it exist
  // only in the printed output.
  EXPECT_NE(ReadFile(Log()).find("=          8\r\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(Ini()));
  // A second run in the same folder starts with that tape.
  const Result r = Replay("{dump}", dir);
  EXPECT_NE(r.out.find("|=          8|\n"), std::string::npos) << r.out;
}

TEST_F(ReplayDir, RestartEndsNormallyAndStartsAgainWithTheFiles) {
  const Result r = Replay("{click:MnN2}5+3={restart}{dump}", dir);
  EXPECT_EQ(r.rc, 0);
  // The printed state after the restart: the tape and decimals came back
  // from the files, and a new tape line was started.
  const std::string first = r.out.substr(0, r.out.find("mode: "));
  // The text was cut at the first state line, so only the tape of the dump is searched and not the
  // one printed at the end. The two decimals in 8.00 show that the setting was back too; after the
  // old tape come a line with one blank and the new, empty current line.
  EXPECT_NE(first.find("|=          8.00|\n| |\n||\n"), std::string::npos) << r.out;
  EXPECT_NE(LastStateLine(r.out).find("window: normal"), std::string::npos);
  EXPECT_NE(ReadFile(Log()).find("=          8.00\r\n"), std::string::npos);
}

TEST_F(ReplayDir, RestartAfterCloseStartsAgain) {
  const Result r = Replay("5+3={close}7{restart}9{dump}", dir);
  EXPECT_EQ(r.rc, 0);
  // 7 went nowhere; 9 reached the new program.
  EXPECT_NE(r.out.find("entry: |9|\n"), std::string::npos) << r.out;
  // The closing bar is left out on purpose: the search then also catches an entry of 79, which
  // would mean that the key typed after the close had been kept.
  EXPECT_EQ(r.out.find("entry: |7"), std::string::npos) << r.out;
}

TEST_F(ReplayDir, AMalformedScriptLeavesTheFilesAsTheyWere) {
  // An old tape is laid down first, so that a program started by mistake would show: it would
  // write the file anew and add the settings file.
  WriteFile(Log(), "           1\r\n");
  // The bad token comes last, after a restart that would have saved the files. That they are
  // untouched shows that no token is played before the whole script has been read.
  const Result r = Replay("5+3={restart}{Foo}", dir);
  EXPECT_EQ(r.rc, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFile(Log()), "           1\r\n");
  EXPECT_FALSE(std::filesystem::exists(Ini()));
}

TEST_F(ReplayDir, ExportSavesTheTapeAsTheSaveCommandDoes) {
  // The first export runs with nothing selected and saves the whole tape. The second follows the
  // selection of index 2, the line with +3, and leaves out what stands above it. The third names a
  // folder that does not exist.
  const Result r = Replay("5+3={export:" + dir + "/all.txt}{select:2}{export:" + dir +
                              "/from.CSV}{export:" + dir + "/none/x.txt}",
                          dir);
  EXPECT_EQ(r.rc, 0);
  // The type by the extension, in any case; from the selected line on.
  EXPECT_EQ(ReadFile(dir + "/all.txt"), "\n           5\n+          3\n=          8\n");
  // The table form differs from the text form in more than its header: sign and number are
  // separate columns, the padding is gone and the lines end with a carriage return and line feed.
  EXPECT_EQ(ReadFile(dir + "/from.CSV"), "merkki,luku\r\n+,3\r\n=,8\r\n");
  // A file that cannot be made is the usual box, and the run goes on.
  EXPECT_EQ(BoxLines(r.out), std::vector<std::string>{"box: ZQ Vudavu | Cannot create file " + dir +
                                                      "/none/x.txt. | ok"});
  // A failed export must not leave the missing folder behind.
  EXPECT_FALSE(std::filesystem::exists(dir + "/none"));
}

TEST_F(ReplayDir, TheDialogsAreAnsweredFromTheScriptAndPrinted) {
  // Each command is given twice, by key and by menu item. The first time no answer is prepared and
  // the dialog is accepted; the second time the cancel before it is used. The expected order is
  // therefore save ok, save cancel, print ok, print cancel.
  const Result r = Replay(
      "{clock:10:00:00.00}5+{Ctrl+S}{answer:cancel}{click:MnTallenna}"
      "{Ctrl+P}{answer:cancel}{click:MnTulosta}",
      dir);
  EXPECT_EQ(r.rc, 0);
  std::vector<std::string> dialogs;
  for (const std::string& l : Lines(r.out)) {
    if (l.rfind("save: ", 0) == 0 || l.rfind("print: ", 0) == 0) dialogs.push_back(l);
  }
  ASSERT_EQ(dialogs.size(), 4u) << r.out;
  // Proposed in the program's folder (the documents folder here), named by the day.
  const std::regex save(R"(save: nauha-\d{4}-\d\d-\d\d\.txt \| ok)");
  EXPECT_TRUE(std::regex_match(dialogs[0], save)) << dialogs[0];
  EXPECT_EQ(dialogs[1].substr(dialogs[1].size() - 8), "| cancel");
  // The three lines are the empty first one, the 5 and the plus on the current line.
  EXPECT_TRUE(std::regex_match(dialogs[2], std::regex(R"(print: nauha-.*\.pdf \| 3 lines \| ok)")))
      << dialogs[2];
  EXPECT_EQ(dialogs[3].substr(dialogs[3].size() - 8), "| cancel");
  // Skips the six characters of "save: " and takes the 20 of the name: "nauha-" is 6, the date 10
  // and ".txt" 4. A change to the proposed name changes this count.
  const std::string saved = dir + "/" + dialogs[0].substr(6, 20);
  EXPECT_EQ(ReadFile(saved), "\n           5\n+\n");
}

TEST_F(ReplayDir, ControlCharactersOfALoadedTapeAreEscaped) {
  // The tape file is Windows-1252 text, so its byte E4 must come out as a two-byte UTF-8
  // character, while the control byte is escaped. The literal is split so that the b is not read
  // as part of the hex escape.
  WriteFile(Log(),
            "a\x01"
            "b\r\n\xE4 5\r\n");
  const Result r = Replay("", dir);
  EXPECT_NE(r.out.find("|a\\x01b|\n|\xC3\xA4 5|\n"), std::string::npos) << r.out;
}

TEST_F(ReplayDir, TheHookSeesEveryTokenAndKeysAfterCloseAreIgnored) {
  ReplayOptions o;
  o.dir = dir;
  std::vector<std::string> seen;
  std::vector<bool> running;
  size_t popups = 0;
  // Runs after each token has been played, also for those that a closed program ignores. That is
  // why the third entry of the running list, the one for the close itself, is already false.
  o.onEvent = [&](ReplaySession& s, const Token& t) {
    seen.push_back(t.source);
    running.push_back(s.Running());
    // Overwritten at each token, so after the run it holds the final count: one popup from the
    // right click and none from anything later.
    popups = s.Backend().popups.size();
  };
  std::ostringstream out, err;
  EXPECT_EQ(RunReplay("5{rclick:3,4}{close}6{dump}", o, out, err), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"5", "{rclick:3,4}", "{close}", "6", "{dump}"}));
  EXPECT_EQ(running, (std::vector<bool>{true, true, false, false, false}));
  EXPECT_EQ(popups, 1u);  // the right button opened the popup menu
  // If the 6 typed after the close had reached the entry, it would stand there behind the 5.
  EXPECT_EQ(out.str().find("entry: |56"), std::string::npos);
}

TEST_F(ReplayDir, ASessionPlaysTokenByToken) {
  ReplayOptions o;
  o.dir = dir;
  std::ostringstream out;
  std::vector<Token> tokens;
  ParseError error;
  ASSERT_TRUE(ParseScript("5+3={close}1", tokens, error));
  {
    // The inner block decides when the program ends. The tape file is looked at only after it,
    // because it is the session's destructor that writes it.
    ReplaySession s(o, out);
    s.Start();
    std::vector<bool> played;
    // Play tells whether the program was still there to take the token. The close itself counts as
    // played; the 1 after it does not.
    for (const Token& t : tokens) played.push_back(s.Play(t));
    EXPECT_EQ(played, (std::vector<bool>{true, true, true, true, true, false}));
    const replay::ReplayState st = s.State();
    EXPECT_EQ(st.window, "hidden");
    EXPECT_EQ(st.checkedDecimals, 1);
    ASSERT_GE(st.tape.size(), 3u);
    // The destructor ends the program: the files are written.
  }
  // The global application pointer has to be cleared with the session, or a later session in this
  // process would start with a leftover one.
  EXPECT_EQ(Application, nullptr);
  EXPECT_NE(ReadFile(Log()).find("=          8\r\n"), std::string::npos);
}

TEST(ReplayRun, WithoutADirATemporaryFolderIsUsedAndRemoved) {
  ReplayOptions o;
  std::string used;
  bool existed = false;
  // The folder exists only while the run lasts, so its path and existence have to be noted from
  // inside, at each token.
  o.onEvent = [&](ReplaySession& s, const Token&) {
    used = s.Dir();
    existed = std::filesystem::is_directory(used);
  };
  std::ostringstream out, err;
  EXPECT_EQ(RunReplay("5+3={deactivate}", o, out, err), 0);
  // Needed before the last check: an empty path does not exist either, so the test would pass
  // without any folder having been made.
  ASSERT_FALSE(used.empty());
  EXPECT_TRUE(existed);
  EXPECT_FALSE(std::filesystem::exists(used));
}

// ---- the command line

struct ArgsCase {
  // Without the program name, which the test puts in front.
  std::vector<std::string> args;
  const char* stdinText;
  int rc;
};

// The brackets make an empty argument visible: "--dir" with an empty value prints as [--dir][].
void PrintTo(const ArgsCase& c, std::ostream* os) {
  for (const std::string& a : c.args) *os << '[' << a << ']';
  *os << " <" << c.stdinText;
}

class ReplayArgs : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(ReplayArgs, ExitStatus) {
  const ArgsCase& ac = GetParam();
  std::vector<const char*> argv{"zq-vudavu-replay"};
  // The pointers lead into the strings of the case itself, which outlive the call.
  for (const std::string& a : ac.args) argv.push_back(a.c_str());
  std::istringstream in(ac.stdinText);
  std::ostringstream out, err;
  const int rc = replay::ReplayMain(static_cast<int>(argv.size()), argv.data(), in, out, err);
  EXPECT_EQ(rc, ac.rc);
  // Wrong arguments and a malformed script look alike from outside: status 2, one line on the
  // error stream and nothing on the output. A played script is the reverse and prints at least its
  // final state.
  if (rc == 2) {
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(Lines(err.str()).size(), 1u) << err.str();
  } else {
    EXPECT_EQ(err.str(), "");
    EXPECT_NE(out.str().find("tape:\n"), std::string::npos);
  }
}

// The script comes from the one free argument or, without it, from standard input. A double dash
// ends the options, so "--dir" after it is typed as text, and a single dash starts no option, so
// "-5+3=" is a script too. A repeated option, a second script and a folder that does not exist are
// refused.
INSTANTIATE_TEST_SUITE_P(
    Replay, ReplayArgs,
    ::testing::Values(ArgsCase{{}, "5+3=", 0}, ArgsCase{{"5+3="}, "", 0},
                      ArgsCase{{"--screen", "800x600", "5"}, "", 0},
                      ArgsCase{{"--", "--dir"}, "", 0}, ArgsCase{{"-5+3="}, "", 0},
                      ArgsCase{{}, "{Foo}", 2}, ArgsCase{{"{Foo}"}, "", 2},
                      ArgsCase{{"--dir"}, "", 2}, ArgsCase{{"--dir", ""}, "", 2},
                      ArgsCase{{"--dir", "/nonexistent/zq-replay", "5"}, "", 2},
                      ArgsCase{{"--screen"}, "", 2}, ArgsCase{{"--screen", "800"}, "", 2},
                      ArgsCase{{"--screen", "0x600"}, "", 2}, ArgsCase{{"--screen", "800x"}, "", 2},
                      ArgsCase{{"--screen", "800x600x2"}, "", 2},
                      ArgsCase{{"--screen", "800x600", "--screen", "800x600"}, "", 2},
                      ArgsCase{{"5", "6"}, "", 2}));

TEST(ReplayRun, TheScreenSizeReachesTheProgram) {
  // A window moved past the right edge is pulled back onto the screen when
  // the program becomes active.
  struct {
    const char* screen;
    // The window is 175 wide, so at 1000 it reaches 1175: that fits on the wider screen and it
    // stays, but on 800 it has to move left, to 623.
    const char* left;
  } cases[] = {{"800x600", "623,"}, {"1920x1080", "1000,"}};
  for (const auto& c : cases) {
    const char* argv[] = {"zq-vudavu-replay", "--screen", c.screen, "{move:1000,100}{activate}"};
    std::istringstream in;
    std::ostringstream out, err;
    ASSERT_EQ(replay::ReplayMain(4, argv, in, out, err), 0) << err.str();
    const std::string state = LastStateLine(out.str());
    // The rectangle follows the last blank of the state line. The comma in the expected text makes
    // the whole number count, so 623 cannot match a longer one.
    EXPECT_EQ(state.substr(state.rfind(' ') + 1).rfind(c.left, 0), 0u) << state;
  }
}

// ---- the built executable

std::string ReplayExecutable() {
  // build/tests/unit/unit_app -> build/replay/zq-vudavu-replay
  std::error_code ec;
  // Linux gives the path of the running test program here. On failure the path stays empty and no
  // exception is thrown; otherwise three steps up remove the file name, "unit" and "tests" and
  // leave the build folder.
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (self.parent_path().parent_path().parent_path() / "replay" / "zq-vudavu-replay").string();
}

struct Process {
  // Stays -1 when the command did not end by a normal exit, so it cannot be mistaken for a real
  // status.
  int rc = -1;
  std::string out, err;
};

Process RunExecutable(const std::string& args, const std::string& stdinText,
                      const std::string& tmpdir) {
  // The three stream files get a folder of their own, so that a test can demand that the folder it
  // handed to the program is empty afterwards.
  const test::TempFolder folder("zq-replay-test");
  const std::string& io = folder.Path();
  WriteFile(io + "/in", stdinText);
  // The shell reads this line: the paths stand in single quotes and must not contain one, while
  // the arguments go in unchanged, so the caller quotes them. Setting TMPDIR in front limits it to
  // this one command. Input always comes from a file, so the runner cannot wait for a terminal.
  const std::string cmd = "TMPDIR='" + tmpdir + "' '" + ReplayExecutable() + "' " + args + " <'" +
                          io + "/in' >'" + io + "/out' 2>'" + io + "/err'";
  Process p;
  // Returns only when the command has ended, so the output files read below are complete.
  const int status = std::system(cmd.c_str());
  p.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  p.out = ReadFile(io + "/out");
  p.err = ReadFile(io + "/err");
  return p;
}

class ReplayExecutableTest : public ReplayDir {
 protected:
  void SetUp() override {
    ReplayDir::SetUp();
    // The runner is a separate build target; where it was not built, the skip here keeps the test
    // body from running, so its absence is reported as a skip and not as a failure.
    if (!std::filesystem::exists(ReplayExecutable()))
      GTEST_SKIP() << "not built: " << ReplayExecutable();
  }
};

TEST_F(ReplayExecutableTest, PrintsAsTheLibraryDoesAndRemovesItsFolder) {
  // The script from standard input; the temporary folder inside an empty TMPDIR.
  const Process p = RunExecutable("", "5+3==+\n", dir);
  EXPECT_EQ(p.rc, 0);
  EXPECT_EQ(p.err, "");
  // The input file ends with a line feed that the other script lacks; the reader passes over it,
  // so both outputs must agree to the last byte.
  EXPECT_EQ(p.out, Replay("5+3==+").out);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(ReplayExecutableTest, MalformedScriptExitsTwoWithOneLine) {
  const Process p = RunExecutable("--dir '" + dir + "' '5{Foo}'", "", dir);
  EXPECT_EQ(p.rc, 2);
  EXPECT_EQ(p.out, "");
  EXPECT_EQ(p.err,
            "zq-vudavu-replay: malformed token \"{Foo}\" at character 2: unknown key or action\n");
  // The folder was named on the command line, but no program was started, so neither tape nor
  // settings may appear in it.
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(ReplayExecutableTest, HelpListsTheTokens) {
  const Process p = RunExecutable("--help", "", dir);
  EXPECT_EQ(p.rc, 0);
  for (const char* token : {"{export:PATH}", "{clip:TEXT}", "{click:NAME}", "{answer:cancel}"})
    EXPECT_NE(p.out.find(token), std::string::npos) << token;
  // Every key of the window, as a script writes it, and the script reads it back.
  for (const TCommand& c : TLaskinForm::Commands()) {
    for (int k : c.Keys) {
      // A zero marks an unused place in the command's list of keys, which has no token.
      if (k == 0) continue;
      const std::string token = replay::KeyToken(k);
      EXPECT_NE(p.out.find(token + ' '), std::string::npos) << token;
      std::vector<replay::Token> tokens;
      replay::ParseError error;
      ASSERT_TRUE(replay::ParseScript(token, tokens, error)) << token;
      ASSERT_EQ(tokens.size(), 1u);
      // The token holds its modifiers as a shift state, while the command holds them as bits
      // joined to the key code. They are translated one by one before the comparison: Ctrl+S has
      // to come back as the code of S with the scCtrl bit.
      const int shift = ((tokens[0].shift & ssShift) ? scShift : 0) |
                        ((tokens[0].shift & ssCtrl) ? scCtrl : 0) |
                        ((tokens[0].shift & ssAlt) ? scAlt : 0);
      EXPECT_EQ(tokens[0].key | shift, k) << token;
    }
  }
}

TEST_F(ReplayExecutableTest, KeepsItsFilesInTheGivenFolder) {
  // The temporary folder given here does not exist, so the run succeeds only if a named folder
  // makes a temporary one unnecessary.
  const Process p = RunExecutable("--dir '" + dir + "' '7*6={restart}'", "", "/nonexistent");
  EXPECT_EQ(p.rc, 0);
  // 7 * 6 = 42 has to be in the file, and after the restart also in the printed tape, which by
  // then was read back from that file.
  EXPECT_NE(ReadFile(Log()).find("=         42\r\n"), std::string::npos);
  EXPECT_NE(p.out.find("|=         42|\n"), std::string::npos);
}

}  // namespace
}  // namespace zq::test

// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The key-stream fuzzer's seeds as regular tests, through the fuzzer's own
// checker; and the checker itself: it must notice each kind of damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "app/ZQLask_U.h"
#include "fuzz/KeyChecker.h"
#include "tests/support/Files.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;
using fuzzkeys::RunOptions;

// Plays key scripts through the fuzzer's checker, which answers an empty string when its rules
// hold and a violation text when they do not. The corpus files, found relative to this source
// file, are listed while the tests are registered, so each becomes a test of its own. The decoder
// tests feed raw bytes and look at the resulting tokens. The checker tests hook into a run, change
// the form or its calculator after a chosen token and look for a phrase in the violation.
fs::path CorpusFolder() {
  return fs::path(__FILE__).parent_path().parent_path().parent_path() / "fuzz" / "corpus" /
         "fuzz_keys";
}

std::string Play(const std::string& input, const RunOptions& options = {}) {
  return fuzzkeys::Run(reinterpret_cast<const uint8_t*>(input.data()), input.size(), options);
}

// With the error code, a folder that cannot be opened yields no names instead of an exception
// while the tests are being registered. Sorting fixes the order, since a directory lists its
// entries in none in particular.
std::vector<std::string> SeedNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(CorpusFolder(), ec)) {
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// An empty list would generate no seed tests and so nothing that could fail; this one makes a
// missing corpus show.
TEST(KeyInvariantsCorpus, IsThere) { EXPECT_GE(SeedNames().size(), 40u) << CorpusFolder(); }

class KeyInvariantsSeed : public ::testing::TestWithParam<std::string> {};

TEST_P(KeyInvariantsSeed, HoldsAfterEveryEvent) {
  const std::string seed = ReadFile(CorpusFolder() / GetParam());
  ASSERT_FALSE(seed.empty());
  EXPECT_EQ(Play(seed), "");
}

// A seed is a script: the fuzzer plays it exactly as the runner reads it.
TEST_P(KeyInvariantsSeed, DecodesAsTheRunnerReadsIt) {
  const std::string seed = ReadFile(CorpusFolder() / GetParam());
  std::vector<replay::Token> tokens;
  replay::ParseError error;
  ASSERT_TRUE(replay::ParseScript(seed, tokens, error)) << replay::FormatParseError(error);
  const auto steps = fuzzkeys::Decode(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
  ASSERT_EQ(steps.size(), tokens.size());
  for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i].token.source, tokens[i].source);
}

// GoogleTest wants names of letters, digits and underscores, so "a-b.txt" becomes "a_b_txt". Two
// files that differ only in other characters would collide, and duplicate names are refused. The
// cast is needed because isalnum is undefined for negative values.
std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string s;
  for (char c : info.param) s += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return s;
}

INSTANTIATE_TEST_SUITE_P(Seeds, KeyInvariantsSeed, ::testing::ValuesIn(SeedNames()), TestName);

// Every token of the runner is reachable through one byte and its arguments.
TEST(KeyInvariantsDecoder, ReachesEveryTokenAndMenuItem) {
  std::string input;
  for (int op = 0; op < 128; ++op) {
    input += static_cast<char>(0x80 + op);
    input += "\x01\x02\x03\x04\x05";
  }
  const auto steps = fuzzkeys::Decode(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  std::set<replay::TokenKind> kinds;
  std::set<std::string> clicked;
  for (const auto& s : steps) {
    kinds.insert(s.token.kind);
    if (s.token.kind == replay::TokenKind::Click) clicked.insert(s.token.text);
  }
  // The expected count is the value of Dump plus one: the enumerators from zero up to and
  // including Dump. A kind added before Dump raises it by itself.
  EXPECT_EQ(kinds.size(), static_cast<size_t>(replay::TokenKind::Dump) + 1);
  for (const std::string& name : replay::MenuItemNames()) {
    EXPECT_EQ(clicked.count(name), 1u) << name;
  }
}

TEST(KeyInvariantsDecoder, NumbersOfAnyLength) {
  // The opcode after the menu items, the 14 plain keys and 6 more types a
  // number: flags, a length byte past 223 asks for many digits.
  const char op = static_cast<char>(0x80 + replay::MenuItemNames().size() + 14 + 6);
  // The length is given because the literal starts with a NUL byte; without it the string would be
  // empty.
  const std::string input = op + std::string("\x00\xFF\x07\x00", 4);
  const auto steps = fuzzkeys::Decode(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  ASSERT_EQ(steps.size(), 400u);
  for (const auto& s : steps) EXPECT_EQ(s.token.ch, '7');
}

// Damage done to the running program after one token must be reported.
void Poke(TLaskinForm& f, const std::function<void(TCalculator&)>& change) {
  // The change is made on a copy, so it takes effect only when SetCalculator hands the calculator
  // back.
  TCalculator c = f.Calculator();
  change(c);
  f.SetCalculator(c);
}

// Counts from 1 at the end: with four lines, 1 is index 3, the current line, and 2 is index 2.
// Zero would point past the end.
void PutLine(TLaskinForm& f, int fromEnd, const std::string& line) {
  f.ListBox->Items.Put(f.ListBox->Items.Count() - fromEnd, line);
}

// One kind of damage and the complaint it must cause. The step counts from zero, so in "5+3{Esc}"
// step 3 is the Escape key. Damage done after an earlier token would be judged by the rules for
// that token and give another message.
struct Tamper {
  const char* name;
  const char* script;
  size_t step;  // the token after which the damage is done
  std::function<void(TLaskinForm&, const std::string& dir)> damage;
  const char* expected;  // part of the violation text
};

TEST(KeyInvariantsChecker, NoticesDamage) {
  const Tamper cases[] = {
      {"inf total", "5+", 1, [](TLaskinForm& f, auto&) { f.SummaEdit->SetText("  inf"); },
       "inf or nan"},
      {"bad entry", "5+3", 2, [](TLaskinForm& f, auto&) { f.Edit->SetText("3.1.4"); },
       "entry is not a number"},
      {"NaN register", "5+", 1,
       [](TLaskinForm& f, auto&) { Poke(f, [](TCalculator& c) { c.FSum = std::nan(""); }); },
       "infinity or NaN"},
      {"no current line", "5+3", 1, [](TLaskinForm& f, auto&) { PutLine(f, 1, "x"); },
       "current line"},
      {"stale operator", "5+", 1, [](TLaskinForm& f, auto&) { PutLine(f, 1, "-"); },
       "pending operator"},
      {"escape keeps a sum", "5+3{Esc}", 3,
       [](TLaskinForm& f, auto&) { Poke(f, [](TCalculator& c) { c.FSum = 5; }); }, "Escape left"},
      {"wrong number", "5+", 1, [](TLaskinForm& f, auto&) { PutLine(f, 2, "           6"); },
       "number no register holds"},
      {"wrong sum", "5+3=", 3, [](TLaskinForm& f, auto&) { PutLine(f, 2, "=          9"); },
       "not the sum"},
      {"lost line", "5+3+", 3, [](TLaskinForm& f, auto&) { f.ListBox->Items.Delete(1); },
       "line was lost"},
      {"total mark", "5+", 1,
       [](TLaskinForm& f, auto&) {
         // The number comes from a register, so only the mark before it is wrong.
         f.SummaEdit->SetText("~ " + f.Calculator().FormatTapeNumber(f.Calculator().FProduct));
       },
       "mark"},
      {"total of nothing", "5+", 1,
       [](TLaskinForm& f, auto&) { f.SummaEdit->SetText("          7"); },
       "total line shows no register"},
      {"fault changes entry", "0I", 1, [](TLaskinForm& f, auto&) { f.Edit->SetText(""); },
       "fault changed the entry"},
      {"fault changes operator", "5+0I", 3,
       [](TLaskinForm& f, auto&) { Poke(f, [](TCalculator& c) { c.FOperator = '*'; }); },
       "fault changed FOperator"},
      {"fault leaves a sum", "5+0I", 3,
       [](TLaskinForm& f, auto&) { Poke(f, [](TCalculator& c) { c.FSum = 12345; }); },
       "sum the key never stored"},
      {"fault loses a line", "5+0I", 3,
       [](TLaskinForm& f, auto&) { f.ListBox->Items.Delete(f.ListBox->Items.Count() - 3); },
       "fault lost a tape line"},
      // The second E writes over the first one's result, then overflows:
      // putting the result line back shows the number twice.
      {"fault keeps a replaced line", "9EE", 2,
       [](TLaskinForm& f, auto&) {
         f.ListBox->Items.Insert(
             2, "  " + f.Calculator().FormatTapeNumber(f.Calculator().FLastOperand));
       },
       "a fault left a line it replaced"},
      {"fault changes the tape", "3000000000+", 10,
       [](TLaskinForm& f, auto&) { f.ListBox->Items.Put(f.ListBox->Items.Count() - 1, " "); },
       "a fault that finished no line changed the tape"},
      {"fault leaves an operator", "0I", 1,
       [](TLaskinForm& f, auto&) { f.ListBox->Items.Put(f.ListBox->Items.Count() - 1, " "); },
       "a fault wrote on the new current line"},
      {"saved tape differs", "5+{close}", 2,
       [](TLaskinForm&, const std::string& dir) {
         // The temporary stream truncates the saved tape and is closed at the end of the
         // statement, so the junk is on disk before the checker goes on.
         std::ofstream(dir + "/zq-vudavu.log", std::ios::binary) << "junk\r\n";
       },
       "after the close is not the tape"},
      {"restart loses the tape", "5+{restart}", 2,
       [](TLaskinForm& f, auto&) { f.ListBox->Items.Delete(0); }, "did not bring back"},
  };
  for (const Tamper& c : cases) {
    RunOptions options;
    options.tamper = [&](replay::ReplaySession& s, const replay::Token&, size_t step) {
      // Without a form the damage is skipped; the violation then stays empty and the search below
      // fails, so a case cannot pass unplayed.
      if (step == c.step && s.Form()) c.damage(*s.Form(), s.Dir());
    };
    const std::string violation = Play(c.script, options);
    EXPECT_NE(violation.find(c.expected), std::string::npos) << c.name << ": " << violation;
    // The undamaged run holds.
    EXPECT_EQ(Play(c.script), "") << c.name;
  }
}

// A violation names the script that shows it, so it can be replayed.
TEST(KeyInvariantsChecker, ReportsTheScript) {
  RunOptions options;
  options.tamper = [](replay::ReplaySession& s, const replay::Token&, size_t step) {
    if (step == 2 && s.Form()) s.Form()->Edit->SetText("x");
  };
  // The doubled brace belongs to the clip text, so the clip is one token, the third. The hook's
  // step 2 is that token, as the report counts from one, and the quoted script stops there,
  // without the final plus.
  const std::string violation = Play("{click:MnN2}5{clip:1}}2}+", options);
  EXPECT_NE(violation.find("after token 3 of the script:\n  {click:MnN2}5{clip:1}}2}"),
            std::string::npos)
      << violation;
}

}  // namespace
}  // namespace zq::test

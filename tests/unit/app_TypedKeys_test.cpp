// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Typed characters, the function menu items and the mode item.
#include <string>
#include <vector>

#include "AppFixture.h"

namespace zq::test {
namespace {

// Types characters into the running form and checks the entry, tape, total and calculator state
// they leave behind. Most tests go through Type, while those that need the character as the key
// handler leaves it, or one ignored character at a time, call FormKeyPress themselves. The
// kFunctions table serves both the letter and the menu test, so the two ways must give the same
// lines and total. State carries over from key to key, so loops that need a fresh start send
// Escape or call Restart first.
class TypedKeysTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_NE(F->ListBox, nullptr) << "layout not there";
  }
};

TEST_F(TypedKeysTest, BuildTheEntry) {
  // A comma enters a point, and a second point is dropped while FPointTyped is set. Deleting the
  // point clears the flag: "1.\b.5" goes 1. then 1 then 1. and ends as 1.5. Deleting only the 5 of
  // "1.5" keeps it set.
  struct Row {
    const char* keys;
    std::string entry;
    bool pointTyped;
  } const rows[] = {
      {"12,5", "12.5", true}, {"1.2.3", "1.23", true}, {"1,2,3", "1.23", true},
      {",5", ".5", true},     {"1.\b.5", "1.5", true}, {"1.5\b", "1.", true},
      {"1.\b", "1", false},   {"\b", "", false},       {"-", "-", false},
      {"-5\b\b", "", false},  {"-5\b\b\b", "", false}, {"5:ax Z#\t7", "57", false},
      {"007", "007", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.keys);
    // Escape empties the entry and clears the point flag; without it each row would add to the one
    // before.
    Type("\x1b");
    Type(r.keys);
    EXPECT_EQ(Entry(), r.entry);
    EXPECT_EQ(Calc().FPointTyped, r.pointTyped);
  }
  EXPECT_TRUE(backend.boxes.empty());
}

TEST_F(TypedKeysTest, WritesTheUpperCasedCharacterBack) {
  struct Row {
    char in, out;
  } const rows[] = {{'e', 'E'}, {'r', 'R'}, {'x', 'X'}, {'\xE4', '\xC4'},
                    {'E', 'E'}, {':', ':'}, {'5', '5'}, {',', ','}};
  for (const Row& r : rows) {
    char c = r.in;
    F->FormKeyPress(nullptr, c);
    // The cast through unsigned char prints \xE4 as 228, not as a negative number.
    EXPECT_EQ(c, r.out) << static_cast<int>(static_cast<unsigned char>(r.in));
  }
}

TEST_F(TypedKeysTest, IgnoredCharactersChangeNothing) {
  Type("5+3");
  const std::vector<std::string> tape = Tape();
  // A handled character would move the focus to the entry, so focus still on the tape shows that
  // nothing was handled.
  F->ListBox->SetFocus();
  F->ListBox->SetTopIndex(0);
  for (char c : std::string(":axzZ #\t\x01\xE4")) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c)));
    char k = c;
    F->FormKeyPress(nullptr, k);
    EXPECT_EQ(Entry(), "3");
    EXPECT_EQ(Tape(), tape);
    EXPECT_EQ(Calc().FSum, 5);
    EXPECT_EQ(Calc().FOperator, '+');
    EXPECT_TRUE(F->ListBox->Focused());
  }
}

struct FunctionCase {
  char letter;  // typed in lower case
  // A pointer to member lets the table exist before any form does; it is applied to the F of the
  // moment, after each Restart.
  TMenuItem* TLaskinForm::*item;
  std::vector<std::string> lines;
  std::string total;
};

const FunctionCase kFunctions[] = {
    {'e',
     &TLaskinForm::MnEksponentti,
     {"e          4", "          54.59815003", " "},
     "~         54.59815003"},
    {'i',
     &TLaskinForm::MnKaanteisluku,
     {"1/          4", "           0.25", " "},
     "~          0.25"},
    {'l',
     &TLaskinForm::MnLn,
     {"ln          4", "           1.38629436", " "},
     "~          1.38629436"},
    {'q', &TLaskinForm::MnPotenssi, {"\xB2          4", "          16", " "}, "~         16"},
    {'r', &TLaskinForm::MnNeliojuuri, {"V\xAF          4", "           2", " "}, "~          2"},
};

TEST_F(TypedKeysTest, LowerCaseLettersApplyTheFunctions) {
  for (const FunctionCase& c : kFunctions) {
    SCOPED_TRACE(c.letter);
    Restart();
    Type(std::string("4") + c.letter);
    EXPECT_EQ(Written(), c.lines);
    EXPECT_EQ(Total(), c.total);
  }
}

TEST_F(TypedKeysTest, MenuItemsApplyTheFunctionsWithoutRefocus) {
  for (const FunctionCase& c : kFunctions) {
    SCOPED_TRACE(c.letter);
    Restart();
    Type("4");
    // Unlike a typed letter, a menu click must leave the focus where it was, so it is put on the
    // tape first.
    F->ListBox->SetFocus();
    F->ListBox->SetTopIndex(0);
    (F->*c.item)->Click();
    EXPECT_EQ(Written(), c.lines);
    EXPECT_EQ(Total(), c.total);
    EXPECT_TRUE(F->ListBox->Focused());
    EXPECT_EQ(F->ListBox->TopIndex(), 0);
  }
}

TEST_F(TypedKeysTest, HandledCharactersRefocusTheEntry) {
  for (const char* keys : {"5", ",", "\b", "\x1b", "+", "=", "\r", "r", "Q"}) {
    SCOPED_TRACE(keys);
    F->ListBox->SetFocus();
    // Without this check the last one could pass on focus left over from the previous key.
    ASSERT_FALSE(F->Edit->Focused());
    Type(keys);
    EXPECT_TRUE(F->Edit->Focused());
  }
}

TEST_F(TypedKeysTest, HandledCharactersScrollTheTapeToItsEnd) {
  for (int i = 0; i < 40; ++i) Type("1+");
  // Whole rows only: at the opening size, 146 div 16 gives 9. The top index that shows the last
  // line is then the line count less 9.
  const int rows = F->ListBox->Height() / F->ListBox->ItemHeight();
  ASSERT_GT(rows, 0);
  ASSERT_GT(F->ListBox->Items.Count(), rows);
  F->ListBox->SetTopIndex(0);
  Type("7");
  EXPECT_EQ(F->ListBox->TopIndex(), F->ListBox->Items.Count() - rows);
  F->ListBox->SetTopIndex(0);
  Type("+");
  EXPECT_EQ(F->ListBox->TopIndex(), F->ListBox->Items.Count() - rows);
  F->ListBox->SetTopIndex(0);
  Type(":");
  EXPECT_EQ(F->ListBox->TopIndex(), 0);
}

TEST_F(TypedKeysTest, ScrollTapeToEndLeavesAShortTape) {
  const int rows = F->ListBox->Height() / F->ListBox->ItemHeight();
  F->ListBox->Items.Assign({"a", "b", ""});
  ASSERT_GT(rows, 3);
  F->ListBox->SetTopIndex(1);
  F->ScrollTapeToEnd();
  // Three lines fit with room to spare, so the top index stays as set. From a full window on it
  // becomes count less rows, which is 0 at an exact fit.
  EXPECT_EQ(F->ListBox->TopIndex(), 1);
  // Exactly a window full: the first line is the top one.
  F->ListBox->Items.Assign(std::vector<std::string>(rows, "x"));
  F->ListBox->SetTopIndex(2);
  F->ScrollTapeToEnd();
  EXPECT_EQ(F->ListBox->TopIndex(), 0);
}

TEST_F(TypedKeysTest, ModeItemTogglesOnlyTheCheck) {
  Type("5+3");
  const std::vector<std::string> tape = Tape();
  // An odd number of clicks leaves the mode on, as the "+" after the loop needs.
  for (bool expected : {true, false, true}) {
    F->MnNauhalaskinClick(nullptr);
    EXPECT_EQ(F->MnNauhalaskin->Checked, expected);
    EXPECT_EQ(Tape(), tape);
    EXPECT_EQ(Entry(), "3");
    EXPECT_EQ(Calc().FSum, 5);
    EXPECT_EQ(Calc().FOperator, '+');
    EXPECT_EQ(Calc().FLastKey, '+');
  }
  // The next key follows the tape mode: "+" adds at once.
  Type("+");
  EXPECT_EQ(Calc().FSum, 8);
  EXPECT_EQ(Tape().back(), "");
}

TEST_F(TypedKeysTest, EscapeWithPendingOperator) {
  // The literal is split because "\x1b3" would be read as one longer hex escape. Escape drops the
  // 5, so the sum is 3 and not 8.
  Type(
      "5+\x1b"
      "3=");
  EXPECT_EQ(Calc().FSum, 3);
  EXPECT_EQ(Total(), "           3");
}

TEST_F(TypedKeysTest, DigitsAndMarksDropAWaitingResult) {
  for (const char* key : {"4", ".", ",", "\x1b"}) {
    SCOPED_TRACE(key);
    Restart();
    Type("9r");
    // Makes sure the root of 9 is waiting, or the checks after the key would prove nothing.
    ASSERT_TRUE(Calc().FResultWaiting);
    Type(key);
    EXPECT_FALSE(Calc().FResultWaiting);
    EXPECT_EQ(Calc().FResultLine, -1);
  }
  // Backspace and ignored keys leave it waiting.
  for (const char* key : {"\b", ":"}) {
    SCOPED_TRACE(key);
    Restart();
    Type("9r");
    Type(key);
    EXPECT_TRUE(Calc().FResultWaiting);
  }
}

}  // namespace
}  // namespace zq::test

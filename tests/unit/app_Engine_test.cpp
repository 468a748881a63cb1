// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The operation engine driven by typed keys: tapes, total lines, faults.
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "calc/TapeLine.h"
#include "replay/ValueRun.h"

namespace zq::test {
namespace {

// Plays tables of key scripts along two paths that have to agree: straight into a calculator value
// through replay::ValueRun, and through the running window of AppFixture. EngineTapes and
// EngineFaults build one ValueCase for each row, while EngineTest loops over the same arrays and
// calls StartAfresh before each row, because the window carries tape, registers and boxes from one
// script to the next. The other EngineTest cases play a script and then read registers through
// Calc(), or change the calculator or the list directly to reach states no key gives. The text
// below separates the engine's own zero-divisor check from a fault in both forms of
// ExpectBoxKinds.
const char* const kJako = "Jako nollalla";

class EngineTest : public AppFixture {
 protected:
  // The base has to start the program first, since F is read right after it. A fatal failure here
  // makes gtest skip the test body, so the cases use F->ListBox without checking it again.
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_NE(F->ListBox, nullptr) << "layout not there";
  }

  // Gives the texts in the order the boxes were opened. They pile up in the backend until a test
  // clears them or StartAfresh puts a new backend in place.
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> out;
    for (const auto& b : backend.boxes) out.push_back(b.text);
    return out;
  }

  // Our own check reports in the error box; faults in the application's box.
  void ExpectBoxKinds() const {
    for (const auto& b : backend.boxes) {
      SCOPED_TRACE(b.text);
      // The text alone decides which caption and flags are expected, so a script that opens boxes
      // of both kinds is checked box by box.
      if (b.text == kJako) {
        EXPECT_EQ(b.caption, "Virhe!");
        EXPECT_EQ(b.flags, 48);
      } else {
        EXPECT_EQ(b.caption, "ZQ Vudavu");
        EXPECT_EQ(b.flags, 16);
      }
    }
  }
};

// One row a case: the script as zq-vudavu-replay reads it, so a failing case
// can be pasted there; the lines it writes as the runner prints them (each
// between bars, the current line last); the total; the boxes it opens.
struct TapeCase {
  // Also becomes part of the gtest test name, so it may hold only letters, digits and underscores
  // and has to be unique within its table.
  const char* name;
  std::string script;
  std::string tape;
  // A leading "~" belongs to a value that has not reached the sum: "2*3=" in tape mode shows "~ 6"
  // while FSum is still 0, and the next "+" shows a plain 6 with FSum 6.
  std::string total;
  // Empty by default, so a row that lists no boxes demands that none opens.
  std::vector<std::string> boxes = {};
};

// gtest finds this by argument lookup and prints the name for a failing parameter instead of the
// raw bytes of the struct.
void PrintTo(const TapeCase& c, std::ostream* os) { *os << c.name; }

// The script played into a calculator value alone, without a program.
struct ValueCase {
  // Uses EXPECT because the ASSERT macros return from the function, which a constructor does not
  // allow. A script that cannot be played is therefore recorded as a failure and the checks that
  // follow still run.
  explicit ValueCase(const std::string& script) {
    std::string error;
    EXPECT_TRUE(run.PlayScript(script, error)) << error;
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> out;
    for (const auto& b : run.Boxes()) out.push_back(b.text);
    return out;
  }
  // Our own check is the engine's box; a fault goes to the top-level handler.
  void ExpectBoxKinds() const {
    // Checks both directions at once: the zero-divisor text must not be marked as a fault, and
    // every other text must be.
    for (const auto& b : run.Boxes()) EXPECT_EQ(b.fault, b.text != kJako) << b.text;
  }
  // The checks read tape, total and boxes from here after the constructor has played the script,
  // so each ValueCase starts from a new run and rows cannot affect each other.
  replay::ValueRun run;
};

class EngineTapes : public ::testing::TestWithParam<TapeCase> {};

// The written lines are joined into one string, so a missing, extra or reordered line shows up in
// a single comparison. The last piece between bars is the current line: "||" at the end means it
// is empty and "| |" that it holds one blank.
TEST_P(EngineTapes, WritesTheTapeAndTotal) {
  const TapeCase& c = GetParam();
  SCOPED_TRACE(c.script);
  const ValueCase v(c.script);
  EXPECT_EQ(BetweenBars(v.run.Written()), c.tape);
  EXPECT_EQ(v.run.Value().Total, c.total);
  EXPECT_EQ(v.BoxTexts(), c.boxes);
  v.ExpectBoxKinds();
}

// Operators apply in typing order. "5+3==+" gives 8, the second "=" repeats "+3" for 11, and "+"
// then carries 11 over as the first operand of the next sum. In "2*3+4=-5+3=" the first part is
// 6+4=10, and the minus after "=" begins the number -5, so the second part ends at -2.
const TapeCase kWorked[] = {
    // clang-format off
    {"Normal_RepeatedEqualsAndCarry", "5+3==+", "|           5|+          3|=          8|+          3|=         11|          11|+|", "          11"},
    {"Normal_NoPrecedenceThenNegative", "2*3+4=-5+3=", "|           2|*          3|+          4|=         10|          -5|+          3|=         -2| |", "          -2"},
    {"Normal_TwoDecimals", "{click:MnN2}1/3=", "|           1.00|/          3.00|=          0.33| |", "           0.33"},
    {"Normal_DivideByZero", "8/0=", "|           8|/          0|=          8| |", "           8", {kJako}},
    {"Normal_DivideByNegativeZero", "8/-0=", "|           8|/          0|=          8| |", "           8", {kJako}},
    {"Normal_DivideByLoneMinus", "8/--=", "|           8|/          0|=          8| |", "           8", {kJako}},
    {"Normal_ChainedRoot", "9RR", "|V\xAF          9|V\xAF          3|           1.73205081| |", "~          1.73205081"},
    {"Tape_AddSubtractEquals", "{click:MnNauhalaskin}10+4-=", "|+         10|-          4|=          6||", "           6"},
    {"Tape_ProductIntoSum", "{click:MnNauhalaskin}3*4+10+=", "|           3|*          4|+         12|+         10|=         22||", "          22"},
    {"Tape_DivideThenMultiply", "{click:MnNauhalaskin}2/3*4+", "|           2|/          3|*          4|+          2.66666667||", "           2.66666667"},
    {"Tape_ProductCarriedByPlus", "{click:MnNauhalaskin}2*3=+", "|           2|*          3|+          6||", "           6"},
    {"Tape_EqualsAddsEntered", "{click:MnNauhalaskin}5+3=", "|+          5|+          3|=          8||", "           8"},
    {"Tape_DivideByZeroKeepsProduct", "{click:MnNauhalaskin}8/0+", "|           8|/          0|+          8||", "           8", {kJako}},
    {"Tape_DivideByNegativeZero", "{click:MnNauhalaskin}8/-0+", "|           8|/          0|+          8||", "           8", {kJako}},
    // clang-format on
};
INSTANTIATE_TEST_SUITE_P(Worked, EngineTapes, ::testing::ValuesIn(kWorked),
                         [](const auto& row) { return std::string(row.param.name); });

const TapeCase kEdges[] = {
    // clang-format off
    {"Normal_OperatorAtStart", "+", "|+|", ""},
    {"Normal_EqualsAtStart", "=", "|=          0| |", ""},
    {"Tape_EqualsAtStart", "{click:MnNauhalaskin}=", "|=          0||", ""},
    {"Normal_RepeatWithZeroOperand", "5+0==", "|           5|+          0|=          5| |", "           5"},
    {"Tape_RepeatedEquals", "{click:MnNauhalaskin}5+3==", "|+          5|+          3|=          8|+          3|=         11||", "          11"},
    {"Normal_SecondMinusIsOperator", "--", "|           0|-|", "           0"},
    {"Normal_NumberAfterEqualsStartsAnew", "5+3=2+", "|           5|+          3|=          8|           2|+|", "           2"},
    {"Normal_Enter", "5+3{Enter}", "|           5|+          3|=          8| |", "           8"},
    {"Normal_EscapeKeepsOperator", "5+{Esc}3=", "|           5|+          3|=          3| |", "           3"},
    {"Normal_SwitchToTapeMidway", "5+{click:MnNauhalaskin}3+", "|           5|+          3||", "           8"},
    {"Tape_SwitchToNormalMidway", "{click:MnNauhalaskin}5+{click:MnNauhalaskin}3=", "|+          5|+          3|=          8| |", "           8"},
    {"ZeroDecimals_Half", "{click:MnN0}2.5+", "|           3|+|", "           3"},
    {"ZeroDecimals_NegativeHalf", "{click:MnN0}-.5+", "|          -1|+|", "          -1"},
    {"TwoDecimals_Small", "{click:MnN2}0.005+", "|           0.01|+|", "           0.01"},
    {"TwoDecimals_NegativeSmall", "{click:MnN2}-0.005+", "|          -0.01|+|", "          -0.01"},
    {"Floating_NegativeHalf", "-0.5+", "|          -0.5|+|", "          -0.5"},
    {"Floating_Third", "1/3=", "|           1|/          3|=          0.33333333| |", "           0.33333333"},
    {"DecimalsChangeOnlyLaterLines", "5+{click:MnN2}3=", "|           5|+          3.00|=          8.00| |", "           8.00"},
    {"DecimalsLeaveTotalLine", "5+{click:MnN3}", "|           5|+|", "           5"},
    {"Normal_TwoCharacterMarksShift", "4I", "|1/          4|           0.25| |", "~          0.25"},
    {"Normal_OneCharacterMark", "4Q", "|\xB2          4|          16| |", "~         16"},
    // clang-format on
};
INSTANTIATE_TEST_SUITE_P(Edges, EngineTapes, ::testing::ValuesIn(kEdges),
                         [](const auto& row) { return std::string(row.param.name); });

// A function result stands for a typed number: the next key on the empty
// entry takes it, and its operand line replaces the result line.
const TapeCase kResults[] = {
    // clang-format off
    {"Normal_PendingPlusRootEquals", "5+9R=", "|           5|V\xAF          9|+          3|=          8| |", "           8"},
    {"Normal_RootPlusTwo", "9R+2=", "|V\xAF          9|           3|+          2|=          5| |", "           5"},
    {"Normal_RootEquals", "9R=", "|V\xAF          9|           3|=          3| |", "           3"},
    {"Normal_RootMinusSubtracts", "9R-2=", "|V\xAF          9|           3|-          2|=          1| |", "           1"},
    {"Normal_DigitDropsResult", "9R4+=", "|V\xAF          9|           3|           4|=          4| |", "           4"},
    {"Normal_NothingToApply", "5+R=", "|           5|=          5| |", "           5"},
    {"Normal_NothingToApplyAtStart", "R", "||", ""},
    {"Tape_PendingPlusRootEquals", "{click:MnNauhalaskin}5+9R=", "|+          5|V\xAF          9|+          3|=          8||", "           8"},
    {"Tape_ProductRootPlus", "{click:MnNauhalaskin}2*9R+", "|           2|V\xAF          9|*          3|+          6||", "           6"},
    {"Tape_ProductRootEquals", "{click:MnNauhalaskin}2*9R=", "|           2|V\xAF          9|*          3||", "~          6"},
    {"Tape_RootEquals", "{click:MnNauhalaskin}9R=", "|V\xAF          9|+          3|=          3||", "           3"},
    {"Tape_ChainedRoot", "{click:MnNauhalaskin}9RR=", "|V\xAF          9|V\xAF          3|+          1.73205081|=          1.73205081||", "           1.73205081"},
    {"Normal_ChainedRootWithPendingPlus", "5+9RR=", "|           5|V\xAF          9|V\xAF          3|+          1.73205081|=          6.73205081| |", "           6.73205081"},
    {"Normal_PendingPlusRootMinus", "5+9R-1=", "|           5|V\xAF          9|+          3|-          1|=          7| |", "           7"},
    {"Normal_RootOfResultAfterEquals", "5+4=R+", "|           5|+          4|=          9|V\xAF          9|           3|+|", "           3"},
    // Without a waiting result the product register feeds the function.
    {"Normal_RootOfProductAfterBackspace", "9R4{Back}R", "|V\xAF          9|V\xAF          3|           1.73205081| |", "~          1.73205081"},
    {"Normal_ResultTakenInTapeMode", "9R{click:MnNauhalaskin}+", "|V\xAF          9|+          3||", "           3"},
    {"Tape_ResultTakenInNormalMode", "{click:MnNauhalaskin}9R{click:MnNauhalaskin}+", "|V\xAF          9|           3|+|", "           3"},
    {"Normal_PendingResultTakenInTapeMode", "5+9R{click:MnNauhalaskin}=", "|           5|V\xAF          9|+          3|=          8||", "           8"},
    {"Normal_EscapeDropsResult", "9R{Esc}=", "|V\xAF          9|           3|=          0| |", ""},
    // The failed reciprocal keeps its operand waiting, as an entry keeps its text.
    {"Normal_FaultKeepsResultWaiting", "0ELI+", "|e          0|ln          1|1/          0|           0|+|", "           0", {"Floating point division by zero."}},
    // clang-format on
};
INSTANTIATE_TEST_SUITE_P(Results, EngineTapes, ::testing::ValuesIn(kResults),
                         [](const auto& row) { return std::string(row.param.name); });

// The window shows what the value gives: every row through the program.
TEST_F(EngineTest, TheWindowShowsEveryTape) {
  // The arrays differ in length and therefore in type; spans give the list one element type so
  // that a single loop can take all of them.
  for (const std::span<const TapeCase> table :
       {std::span<const TapeCase>(kWorked), std::span<const TapeCase>(kEdges),
        std::span<const TapeCase>(kResults)}) {
    for (const TapeCase& c : table) {
      SCOPED_TRACE(c.name);
      // Needed for every row: a script may leave tape mode on, decimals set or an operator
      // pending, and the boxes of the row before would be counted again.
      StartAfresh();
      Play(c.script);
      EXPECT_EQ(BetweenBars(Written()), c.tape);
      EXPECT_EQ(Total(), c.total);
      EXPECT_EQ(BoxTexts(), c.boxes);
      ExpectBoxKinds();
    }
  }
}

// Looks at total and sum between keys, which the tables check only at the end of a script. In tape
// mode "3*" leaves FSum at 0, "4+" moves 3*4=12 into it, and "10+" makes it 22.
TEST_F(EngineTest, TotalLineAfterEachStep) {
  struct Step {
    const char* script;
    std::string total;
    double sum;
  };
  // Each outer row is one continuous calculation; its steps depend on the ones before them and
  // cannot be reordered.
  const std::vector<Step> rows[] = {
      {{"5+3=", "           8", 8}, {"=", "          11", 11}, {"+", "          11", 11}},
      {{"{click:MnNauhalaskin}3*", "~          3", 0},
       {"4+", "          12", 12},
       {"10+", "          22", 22}},
      {{"{click:MnNauhalaskin}2*3=", "~          6", 0}, {"+", "           6", 6}},
      {{"9R+", "           3", 3}, {"2=", "           5", 5}},
  };
  for (const std::vector<Step>& steps : rows) {
    StartAfresh();
    std::string script;
    for (const Step& s : steps) {
      // Collects the keys so far for the failure message only. Just the step's own keys are
      // played, since the program still holds the state of the earlier steps.
      script += s.script;
      SCOPED_TRACE(script);
      Play(s.script);
      EXPECT_EQ(Total(), s.total);
      // Exact comparison is sound here because the sums are small whole numbers, which a double
      // holds exactly.
      EXPECT_EQ(Calc().FSum, s.sum);
    }
  }
}

// With no operator pending, the result 3 goes into the product register and its line can later be
// replaced. With "2*" pending, the register has to keep the factor 2, so the 3 is held in
// FLastOperand alone and FResultLine is -1.
TEST_F(EngineTest, FunctionSetsProductOnlyWithoutPendingOperator) {
  Play("9R");
  EXPECT_EQ(Calc().FProduct, 3);
  EXPECT_TRUE(Calc().FProductActive);
  EXPECT_TRUE(Calc().FResultWaiting);
  EXPECT_EQ(Calc().FLastOperand, 3);
  // The last index, Count() - 1, is the current line, so the result line is the one just above it.
  EXPECT_EQ(Calc().FResultLine, F->ListBox->Items.Count() - 2);
  EXPECT_EQ(Calc().FLastKey, 'R');
  EXPECT_EQ(Calc().FOperator, ' ');

  Restart();
  Play("{click:MnNauhalaskin}2*9R");
  EXPECT_EQ(Calc().FProduct, 2);  // the first factor stays
  EXPECT_TRUE(Calc().FProductActive);
  EXPECT_TRUE(Calc().FResultWaiting);
  EXPECT_EQ(Calc().FLastOperand, 3);
  EXPECT_EQ(Calc().FResultLine, -1);
  EXPECT_EQ(Calc().FOperator, '*');
}

TEST_F(EngineTest, ResultLineGoneIsNotDeletedAgain) {
  Play("9R");
  // Something else took the line away; the next key deletes nothing.
  F->ListBox->Items.Delete(Calc().FResultLine);
  // Counted after the line is gone. The "+" turns the current line into the operand 3 and adds a
  // new current line, hence one more; a second deletion would leave the count unchanged.
  const int count = F->ListBox->Items.Count();
  Play("+");
  EXPECT_EQ(F->ListBox->Items.Count(), count + 1);
  EXPECT_EQ(Written(), (std::vector<std::string>{"V\xAF          9", "           3", "+"}));
}

TEST_F(EngineTest, DropWaitingResultForgetsIt) {
  Play("9R");
  Change([](TCalculator& c) { c.DropWaitingResult(); });
  EXPECT_FALSE(Calc().FResultWaiting);
  EXPECT_EQ(Calc().FResultLine, -1);
  Play("=");  // the product register is still current
  // The first 3 is the old result line, which stays because nothing waits on it any more. The
  // second 3 is the operand taken from the product register. Compare the row Normal_RootEquals,
  // where a waiting result leaves only one 3.
  EXPECT_EQ(Written(), (std::vector<std::string>{"V\xAF          9", "           3", "           3",
                                                 "=          3", " "}));
}

TEST_F(EngineTest, PasteDropsAWaitingResult) {
  Play("9R{clip:4}{click:MnLiita}+");
  EXPECT_EQ(Written(),
            (std::vector<std::string>{"V\xAF          9", "           3", "           4", "+"}));
}

TEST_F(EngineTest, ClearingTheTapeDropsAWaitingResult) {
  // The product register (still 0) is current at "=", not the result 3.
  Play("5+9R{click:MnTyhjNauha}=");
  // Tape() compares the whole list, so this also shows that the earlier lines are gone. The
  // pending "+" outlives the clearing while the 5 does not, which gives 0+0=0.
  EXPECT_EQ(Tape(), (std::vector<std::string>{"+          0", "=          0", " "}));
}

TEST_F(EngineTest, ChainedFunctionOnOneLineTapeKeepsACurrentLine) {
  Play("9R");
  Change([](TCalculator& c) { c.DropWaitingResult(); });
  // Leaves the current line alone on the tape, with no result line above it. The function then
  // takes 3 from the product register and must still end with its operand line, its result and a
  // new current line.
  F->ListBox->Items.Assign({""});
  Play("R");
  EXPECT_EQ(Tape(), (std::vector<std::string>{"V\xAF          3", "           1.73205081", " "}));
}

// The script, the lines written (as in TapeCase), the entry and registers
// after it, the boxes.
struct FaultCase {
  const char* name;
  std::string script;
  std::string tape;
  // The text still in the entry after the fault. A key that faults does not use it up, so the user
  // can correct the number or press the key again.
  std::string entry;
  // Holds what was stored before the fault. In "2147483647+1=" the sum 2147483648 is already in
  // the register when writing the "=" line fails, so the register is ahead of the tape.
  double sum;
  char op;
  // The last operator key that completed, not the one that faulted: "5+0L" leaves "+", and "0L"
  // leaves the initial blank.
  char lastKey;
  std::vector<std::string> boxes;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class EngineFaults : public ::testing::TestWithParam<FaultCase> {};

// A fault ends the key where it occurs: lines written stay, registers keep
// what was stored, the entry and the pending operator stay.
TEST_P(EngineFaults, EndTheKeyWhereTheyOccur) {
  // Besides the row's own values, no result may be left waiting, or the next operator would take a
  // number that the failed key never delivered.
  const FaultCase& c = GetParam();
  SCOPED_TRACE(c.script);
  const ValueCase v(c.script);
  EXPECT_EQ(v.BoxTexts(), c.boxes);
  v.ExpectBoxKinds();
  const TCalculator& calc = v.run.Value();
  EXPECT_EQ(BetweenBars(v.run.Written()), c.tape);
  EXPECT_EQ(calc.Entry, c.entry);
  EXPECT_EQ(calc.FSum, c.sum);
  EXPECT_EQ(calc.FOperator, c.op);
  EXPECT_EQ(calc.FLastKey, c.lastKey);
  EXPECT_FALSE(calc.FResultWaiting);
}

// Has to stand above kFaults: both are initialised at run time, in the order of their definitions.
// It is a 1 with 200 zeros, so the entry that the last row expects, two of these run together, has
// 402 digits.
const std::string kE200 = "1" + std::string(200, '0');

const FaultCase kFaults[] = {
    // clang-format off
    {"LnOfZero", "0L", "|ln          0||", "0", 0, ' ', ' ', {"Floating point division by zero."}},
    {"LnOfNegative", "-1L", "|ln         -1||", "-1", 0, ' ', ' ', {"Invalid floating point operation."}},
    {"LnOfZeroWithPendingPlus", "5+0L", "|           5|ln          0||", "0", 5, '+', '+', {"Floating point division by zero."}},
    {"ReciprocalOfZero", "0I", "|1/          0||", "0", 0, ' ', ' ', {"Floating point division by zero."}},
    {"ReciprocalOfZeroTapeMode", "{click:MnNauhalaskin}0I", "|1/          0||", "0", 0, ' ', ' ', {"Floating point division by zero."}},
    {"RootOfNegative", "-4R", "|V\xAF         -4||", "-4", 0, ' ', ' ', {"Invalid floating point operation."}},
    {"ExpOverflow", "1000E", "|e       1000||", "1000", 0, ' ', ' ', {"Floating point overflow."}},
    {"ExpOverflowTapeMode", "{click:MnNauhalaskin}1000E", "|e       1000||", "1000", 0, ' ', ' ', {"Floating point overflow."}},
    {"SumBeyondRange", "2147483647+1=", "|  2147483647|+          1||", "1", 2147483648.0, '+', '+', {"Range check error."}},
    {"SumBeyondRangeTapeMode", "{click:MnNauhalaskin}2147483647+1+", "|+ 2147483647|+          1||", "1", 2147483648.0, '+', '+', {"Range check error."}},
    {"ProductBeyondRangeTapeMode", "{click:MnNauhalaskin}2147483647*2147483647+", "|  2147483647|* 2147483647||", "2147483647", 2147483647.0 * 2147483647.0, '*', '*', {"Range check error."}},
    // The first factor cannot be shown; the digits then typed extend the
    // entry until it no longer reads as a double. The sum is 10^200 as the
    // number reader reads it, two units above the nearest double.
    {"HugeFactors", kE200 + "*" + kE200 + "=", "||", kE200 + kE200, 0x1.4e718d7d7625cp+664, ' ', ' ', {"Invalid floating point operation.", "Floating point overflow."}},
    // clang-format on
};
INSTANTIATE_TEST_SUITE_P(Faults, EngineFaults, ::testing::ValuesIn(kFaults),
                         [](const auto& row) { return std::string(row.param.name); });

// A key that faults before it finishes a line leaves the value as it was:
// the line it took away comes back, the result still waits on it.
TEST(CalculatorValue, AFaultThatFinishesNothingLeavesTheValue) {
  // The first script builds a state with something to lose, and the single key after it is the one
  // that faults.
  struct Case {
    const char* before;
    const char* key;
  } const cases[] = {
      {"20000/-700E", "+"},  // takes the waiting result, overflows
      {"{click:MnNauhalaskin}99999**{click:MnNauhalaskin}", "R"},  // a chained root it cannot show
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    ValueCase v(c.before);
    // A copy, because playing the key changes the value inside the run, and not const, because its
    // line count is set further down.
    TCalculator before = v.run.Value();
    const std::vector<std::string> tape = v.run.Tape();
    // Counted first so that only boxes opened by the key itself matter. PlayScript still returns
    // true when a key faults; the fault shows only as a new box.
    const size_t boxes = v.run.Boxes().size();
    std::string error;
    ASSERT_TRUE(v.run.PlayScript(c.key, error)) << error;
    ASSERT_EQ(v.run.Boxes().size(), boxes + 1);
    EXPECT_TRUE(v.run.Boxes().back().fault);
    EXPECT_EQ(v.run.Tape(), tape);
    // Takes the line count from the saved tape so that the comparison does not depend on when the
    // run last updated that field. The rest of what == compares must be untouched by the failed
    // key.
    before.TapeLines = static_cast<int>(tape.size());
    EXPECT_EQ(v.run.Value(), before);
  }
}

// Runs the fault rows through the window, where the entry is read from the edit box and the
// registers from the form's calculator, so a key handler that lost either after a fault would show
// here.
TEST_F(EngineTest, TheWindowShowsEveryFault) {
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(c.name);
    StartAfresh();
    Play(c.script);
    EXPECT_EQ(BoxTexts(), c.boxes);
    ExpectBoxKinds();
    EXPECT_EQ(BetweenBars(Written()), c.tape);
    EXPECT_EQ(Entry(), c.entry);
    EXPECT_EQ(Calc().FSum, c.sum);
    EXPECT_EQ(Calc().FOperator, c.op);
    EXPECT_EQ(Calc().FLastKey, c.lastKey);
    EXPECT_FALSE(Calc().FResultWaiting);
  }
}

// The product 4e18 is too large for a tape line, but it is stored, and entry and operator stay, so
// each further "*" multiplies by 2e9 again. After 32 presses the sum is 2e9 to the 33rd power,
// about 8.6e306; the next press passes the largest double, about 1.8e308, and must not be stored.
TEST_F(EngineTest, ProductOverflowKeepsTheLastSum) {
  Play("2000000000*2000000000");
  int presses = 0;
  double before = 0;
  int linesBefore = 0;
  // The empty check has to come first, since back() on an empty vector is undefined. Earlier boxes
  // carry other texts and do not end the loop.
  while (backend.boxes.empty() || backend.boxes.back().text != "Floating point overflow.") {
    // Bounds the loop, so an engine that stops growing the sum fails the test instead of hanging
    // it.
    ASSERT_LT(++presses, 100);
    // Taken before each press, so that when the loop ends these hold the state just ahead of the
    // key that overflowed.
    before = Calc().FSum;
    linesBefore = F->ListBox->Items.Count();
    Play("*");
  }
  ExpectBoxKinds();
  EXPECT_TRUE(std::isfinite(Calc().FSum));
  EXPECT_GT(Calc().FSum, 1e300);
  EXPECT_EQ(Calc().FSum, before);
  EXPECT_EQ(F->ListBox->Items.Count(), linesBefore);  // no line for the failed key
  EXPECT_EQ(Entry(), "2000000000");
  EXPECT_EQ(Calc().FOperator, '*');
}

// Escape clears sum, entry and total but not the operator, so the next "1=" is worked out as 0+1.
TEST_F(EngineTest, FaultThenEscapeClearsRegisters) {
  Play("2147483647+1=");
  ASSERT_EQ(backend.boxes.size(), 1u);
  Play("{Esc}");
  EXPECT_EQ(Calc().FSum, 0);
  EXPECT_EQ(Entry(), "");
  EXPECT_EQ(Total(), "");
  Play("1=");  // the pending "+" survived
  EXPECT_EQ(Calc().FSum, 1);
  EXPECT_EQ(Total(), "           1");
}

TEST_F(EngineTest, EscapeClearsRegistersAndKeepsTheRest) {
  Play("5+3=9R");
  const std::vector<std::string> tape = Tape();
  // Saved before "7." is typed, so the comparisons below show that neither the digit, the point
  // nor Escape changes these registers or the tape.
  const char op = Calc().FOperator, prev = Calc().FPrevOperator, last = Calc().FLastKey;
  const double operand = Calc().FLastOperand;
  Play("7.{Esc}");
  EXPECT_EQ(Entry(), "");
  EXPECT_EQ(Total(), "");
  EXPECT_FALSE(Calc().FPointTyped);
  EXPECT_FALSE(Calc().FProductActive);
  EXPECT_FALSE(Calc().FResultWaiting);
  EXPECT_EQ(Calc().FProduct, 0);
  EXPECT_EQ(Calc().FSum, 0);
  EXPECT_EQ(Calc().FOperator, op);
  EXPECT_EQ(Calc().FPrevOperator, prev);
  EXPECT_EQ(Calc().FLastKey, last);
  EXPECT_EQ(Calc().FLastOperand, operand);
  EXPECT_EQ(Tape(), tape);
}

// The script first moves decimals, sum, operator and a waiting result away from their initial
// values, so each check has something to detect.
TEST_F(EngineTest, ResetEngineGivesTheInitialState) {
  Play("{click:MnN2}5+3*9R");
  const int count = F->ListBox->Items.Count();
  F->ResetEngine();
  EXPECT_EQ(Calc().FDecimals, -1);
  EXPECT_TRUE(F->MnLiukuva->Checked);
  EXPECT_FALSE(F->MnN2->Checked);
  EXPECT_EQ(Calc().FSum, 0);
  EXPECT_EQ(Calc().FProduct, 0);
  EXPECT_EQ(Calc().FLastOperand, 0);
  EXPECT_EQ(Calc().FOperator, ' ');
  EXPECT_EQ(Calc().FPrevOperator, ' ');
  EXPECT_EQ(Calc().FLastKey, ' ');
  EXPECT_FALSE(Calc().FProductActive);
  EXPECT_FALSE(Calc().FPointTyped);
  EXPECT_FALSE(Calc().FResultWaiting);
  EXPECT_EQ(Calc().FResultLine, -1);
  // The reset does not clear the tape; it adds one empty line, which becomes the current line.
  EXPECT_EQ(F->ListBox->Items.Count(), count + 1);
  EXPECT_EQ(Tape().back(), "");
  EXPECT_EQ(Total(), "");
  EXPECT_EQ(Entry(), "");
}

TEST_F(EngineTest, DecimalsItemsCheckOneMark) {
  struct Row {
    // Pointers to members let the table be written without a form; the menu item is looked up
    // through F when the row runs.
    TMenuItem* TLaskinForm::*item;
    int decimals;
  } const rows[] = {{&TLaskinForm::MnN0, 0},
                    {&TLaskinForm::MnN3, 3},
                    {&TLaskinForm::MnN1, 1},
                    {&TLaskinForm::MnN2, 2},
                    {&TLaskinForm::MnLiukuva, -1}};
  TMenuItem* TLaskinForm::*const all[] = {&TLaskinForm::MnLiukuva, &TLaskinForm::MnN0,
                                          &TLaskinForm::MnN1, &TLaskinForm::MnN2,
                                          &TLaskinForm::MnN3};
  EXPECT_TRUE(F->MnLiukuva->Checked);
  for (const Row& r : rows) {
    (F->*r.item)->Click();
    EXPECT_EQ(Calc().FDecimals, r.decimals);
    // Checks all five items after each click, so a mark left behind on the item chosen before
    // fails too. The last row returns to floating decimals, the state the test began in.
    for (auto m : all) EXPECT_EQ((F->*m)->Checked, m == r.item) << (F->*m)->Name;
  }
}

// The whole part is set right in ten columns and decimals run on past them, so 5 and 2.5 line up
// at the units. Floating mode, -1, keeps up to eight decimals and drops the ones not needed. The
// value -2147483648 takes eleven columns and gets no padding.
TEST_F(EngineTest, FormatTapeNumber) {
  struct Row {
    int decimals;
    double x;
    std::string text;
  } const rows[] = {
      {-1, 5, "         5"},
      {-1, 2.5, "         2.5"},
      {-1, 1.0 / 3, "         0.33333333"},
      {-1, -0.5, "        -0.5"},
      {2, 5, "         5.00"},
      {2, 0.005, "         0.01"},
      {2, -0.005, "        -0.01"},
      {0, 2.5, "         3"},
      {0, -0.5, "        -1"},
      {-1, -2147483648.0, "-2147483648"},
  };
  TCalculator c;
  for (const Row& r : rows) {
    c.SetDecimals(r.decimals);
    EXPECT_EQ(c.FormatTapeNumber(r.x), r.text) << r.x;
  }
}

// A mark keeps at most two characters and is followed by one blank and the number. "abc" becomes
// "ab", and an empty mark is not padded, so its number stands one column further left than after a
// one-character mark.
TEST_F(EngineTest, WriteTapeLineCutsTheMark) {
  const TCalculator c;
  EXPECT_EQ(FormatTapeLine("abc", c.FormatTapeNumber(1)), "ab          1");
  EXPECT_EQ(FormatTapeLine("", c.FormatTapeNumber(2)), "          2");
}

TEST_F(EngineTest, IsFunctionKeyAndIsOneOf) {
  // The counter is an int because a char could never reach 256 and the loop would not end. The
  // match is exact, so lower-case letters are not function keys.
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    const bool expected = ch == 'E' || ch == 'I' || ch == 'L' || ch == 'Q' || ch == 'R';
    EXPECT_EQ(IsFunctionKey(ch), expected) << c;
  }
  EXPECT_TRUE(IsOneOf('*', "*/"));
  EXPECT_TRUE(IsOneOf('/', "*/"));
  EXPECT_FALSE(IsOneOf('+', "*/"));
  EXPECT_FALSE(IsOneOf(' ', "*/"));
  EXPECT_FALSE(IsOneOf('=', ""));
  EXPECT_FALSE(IsOneOf('e', "E"));
}

// A key costs the same on a long tape: only the last lines change.
TEST_F(EngineTest, LongTapeKeepsItsLines) {
  std::vector<std::string> lines(100000, "          42");
  lines.push_back("");
  F->ListBox->Items.Assign(lines);
  Play("5+3=");
  const std::vector<std::string> tape = Tape();
  // The 100000 old lines are followed by 5, "+ 3", "= 8" and the new current line, with 5 taking
  // the place of the empty last line: 100004 in all. Fatal on failure, because the indexes below
  // rely on this size.
  ASSERT_EQ(tape.size(), 100004u);
  EXPECT_EQ(tape[99999], "          42");
  EXPECT_EQ(tape[100003], " ");
}

}  // namespace
}  // namespace zq::test

namespace zq::test {
namespace {

// A key that faults where it would replace a finished line leaves that line
// and the pending operator as they were.
TEST_F(EngineTest, FaultsLoseNoFinishedLine) {
  Play("2000000000+==");
  EXPECT_EQ(Calc().FOperator, ' ');
  // With no operator pending, 5 begins a new calculation: its line has no mark and the total is 5
  // itself, not the old sum plus 5.
  Play("5=");
  const auto tape = Tape();
  // Keeps the unsigned subtraction below from wrapping round on a short tape.
  ASSERT_GE(tape.size(), 3u);
  EXPECT_EQ(tape[tape.size() - 3], "           5");
  EXPECT_EQ(tape[tape.size() - 2], "=          5");
}

TEST_F(EngineTest, FaultTakingAResultKeepsItsLine) {
  // The result e^-700 is about 9.9e-305, and 20000 divided by it is about 2.03e308, just past the
  // largest double. The division happens only when "+" takes the waiting result, which is where
  // the result line could get lost.
  Play("20000/-700E");
  const auto before = Tape();
  Play("+");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Floating point overflow."});
  EXPECT_EQ(Tape(), before);
}

TEST_F(EngineTest, ChainedFunctionThatCannotShowItsInputKeepsTheCurrentLine) {
  // 99999 times 99999 is 9999800001, beyond the 2147483647 that still fits a tape line, so the
  // root fails on writing its input, before it has a result. The second click leaves tape mode
  // again ahead of the function key.
  Play("{click:MnNauhalaskin}99999**{click:MnNauhalaskin}");
  const auto before = Tape();
  // Leaves only what the function key opens for the comparison below.
  backend.boxes.clear();
  Play("R");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Range check error."});
  EXPECT_EQ(Tape(), before);
}

}  // namespace
}  // namespace zq::test

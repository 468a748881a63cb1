// The operation engine driven by typed keys: tapes, total lines, faults.
#include <cmath>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "lib/NumText.h"

namespace zq::test {
namespace {

const char* const kJako = "Jako nollalla";

class EngineTest : public AppFixture {
 protected:
  int base = 0;  // index of the current line when the test began

  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_NE(F->ListBox, nullptr) << "layout not there";
    base = F->ListBox->Items.Count() - 1;
  }

  // The lines written since the start, the current line last.
  std::vector<std::string> Written() const {
    const std::vector<std::string> all = Tape();
    return {all.begin() + base, all.end()};
  }

  // Keys, with {T} for the mode item, {Esc}, {BS} and {D-1}..{D3} for the
  // decimals items.
  void Run(const std::string& keys) {
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] != '{') {
        Type(std::string(1, keys[i]));
        continue;
      }
      const size_t end = keys.find('}', i);
      const std::string token = keys.substr(i + 1, end - i - 1);
      i = end;
      if (token == "T")
        F->MnNauhalaskin->Click();
      else if (token == "Esc")
        Type("\x1b");
      else if (token == "BS")
        Type("\b");
      else if (token == "D-1")
        F->MnLiukuva->Click();
      else if (token == "D0")
        F->MnN0->Click();
      else if (token == "D1")
        F->MnN1->Click();
      else if (token == "D2")
        F->MnN2->Click();
      else if (token == "D3")
        F->MnN3->Click();
      else
        ADD_FAILURE() << "unknown token " << token;
    }
  }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> out;
    for (const auto& b : backend.boxes) out.push_back(b.text);
    return out;
  }

  // Our own check reports in the error box; faults in the application's box.
  void ExpectBoxKinds() const {
    for (const auto& b : backend.boxes) {
      SCOPED_TRACE(b.text);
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

struct TapeCase {
  const char* name;
  bool tapeMode;
  const char* keys;
  std::vector<std::string> lines;  // written since the start, current line last
  std::string total;
  std::vector<std::string> boxes;
};

void PrintTo(const TapeCase& c, std::ostream* os) { *os << c.name; }

class EngineTapes : public EngineTest, public ::testing::WithParamInterface<TapeCase> {};

TEST_P(EngineTapes, WritesTheTapeAndTotal) {
  const TapeCase& c = GetParam();
  if (c.tapeMode) F->MnNauhalaskin->Click();
  Run(c.keys);
  EXPECT_EQ(Written(), c.lines);
  EXPECT_EQ(Total(), c.total);
  EXPECT_EQ(BoxTexts(), c.boxes);
  ExpectBoxKinds();
}

const TapeCase kWorked[] = {
    {"Normal_RepeatedEqualsAndCarry",
     false,
     "5+3==+",
     {"           5", "+          3", "=          8", "+          3", "=         11",
      "          11", "+"},
     "          11",
     {}},
    {"Normal_NoPrecedenceThenNegative",
     false,
     "2*3+4=-5+3=",
     {"           2", "*          3", "+          4", "=         10", "          -5",
      "+          3", "=         -2", " "},
     "          -2",
     {}},
    {"Normal_TwoDecimals",
     false,
     "{D2}1/3=",
     {"           1.00", "/          3.00", "=          0.33", " "},
     "           0.33",
     {}},
    {"Normal_DivideByZero",
     false,
     "8/0=",
     {"           8", "/          0", "=          8", " "},
     "           8",
     {kJako}},
    {"Normal_DivideByNegativeZero",
     false,
     "8/-0=",
     {"           8", "/          0", "=          8", " "},
     "           8",
     {kJako}},
    {"Normal_DivideByLoneMinus",
     false,
     "8/--=",
     {"           8", "/          0", "=          8", " "},
     "           8",
     {kJako}},
    {"Normal_ChainedRoot",
     false,
     "9RR",
     {"V\xAF          9", "V\xAF          3", "           1.73205081", " "},
     "~          1.73205081",
     {}},
    {"Tape_AddSubtractEquals",
     true,
     "10+4-=",
     {"+         10", "-          4", "=          6", ""},
     "           6",
     {}},
    {"Tape_ProductIntoSum",
     true,
     "3*4+10+=",
     {"           3", "*          4", "+         12", "+         10", "=         22", ""},
     "          22",
     {}},
    {"Tape_DivideThenMultiply",
     true,
     "2/3*4+",
     {"           2", "/          3", "*          4", "+          2.66666667", ""},
     "           2.66666667",
     {}},
    {"Tape_ProductCarriedByPlus",
     true,
     "2*3=+",
     {"           2", "*          3", "+          6", ""},
     "           6",
     {}},
    {"Tape_EqualsAddsEntered",
     true,
     "5+3=",
     {"+          5", "+          3", "=          8", ""},
     "           8",
     {}},
    {"Tape_DivideByZeroKeepsProduct",
     true,
     "8/0+",
     {"           8", "/          0", "+          8", ""},
     "           8",
     {kJako}},
    {"Tape_DivideByNegativeZero",
     true,
     "8/-0+",
     {"           8", "/          0", "+          8", ""},
     "           8",
     {kJako}},
};
INSTANTIATE_TEST_SUITE_P(Worked, EngineTapes, ::testing::ValuesIn(kWorked),
                         [](const auto& info) { return std::string(info.param.name); });

const TapeCase kEdges[] = {
    {"Normal_OperatorAtStart", false, "+", {"+"}, "", {}},
    {"Normal_EqualsAtStart", false, "=", {"=          0", " "}, "", {}},
    {"Tape_EqualsAtStart", true, "=", {"=          0", ""}, "", {}},
    {"Normal_RepeatWithZeroOperand",
     false,
     "5+0==",
     {"           5", "+          0", "=          5", " "},
     "           5",
     {}},
    {"Tape_RepeatedEquals",
     true,
     "5+3==",
     {"+          5", "+          3", "=          8", "+          3", "=         11", ""},
     "          11",
     {}},
    {"Normal_SecondMinusIsOperator", false, "--", {"           0", "-"}, "           0", {}},
    {"Normal_NumberAfterEqualsStartsAnew",
     false,
     "5+3=2+",
     {"           5", "+          3", "=          8", "           2", "+"},
     "           2",
     {}},
    {"Normal_Enter",
     false,
     "5+3\r",
     {"           5", "+          3", "=          8", " "},
     "           8",
     {}},
    {"Normal_EscapeKeepsOperator",
     false,
     "5+{Esc}3=",
     {"           5", "+          3", "=          3", " "},
     "           3",
     {}},
    {"Normal_SwitchToTapeMidway",
     false,
     "5+{T}3+",
     {"           5", "+          3", ""},
     "           8",
     {}},
    {"Tape_SwitchToNormalMidway",
     true,
     "5+{T}3=",
     {"+          5", "+          3", "=          8", " "},
     "           8",
     {}},
    {"ZeroDecimals_Half", false, "{D0}2.5+", {"           3", "+"}, "           3", {}},
    {"ZeroDecimals_NegativeHalf", false, "{D0}-.5+", {"          -1", "+"}, "          -1", {}},
    {"TwoDecimals_Small", false, "{D2}0.005+", {"           0.01", "+"}, "           0.01", {}},
    {"TwoDecimals_NegativeSmall",
     false,
     "{D2}-0.005+",
     {"          -0.01", "+"},
     "          -0.01",
     {}},
    {"Floating_NegativeHalf", false, "-0.5+", {"          -0.5", "+"}, "          -0.5", {}},
    {"Floating_Third",
     false,
     "1/3=",
     {"           1", "/          3", "=          0.33333333", " "},
     "           0.33333333",
     {}},
    {"DecimalsChangeOnlyLaterLines",
     false,
     "5+{D2}3=",
     {"           5", "+          3.00", "=          8.00", " "},
     "           8.00",
     {}},
    {"DecimalsLeaveTotalLine", false, "5+{D3}", {"           5", "+"}, "           5", {}},
    {"Normal_TwoCharacterMarksShift",
     false,
     "4I",
     {"1/          4", "           0.25", " "},
     "~          0.25",
     {}},
    {"Normal_OneCharacterMark",
     false,
     "4Q",
     {"\xB2          4", "          16", " "},
     "~         16",
     {}},
};
INSTANTIATE_TEST_SUITE_P(Edges, EngineTapes, ::testing::ValuesIn(kEdges),
                         [](const auto& info) { return std::string(info.param.name); });

// A function result stands for a typed number: the next key on the empty
// entry takes it, and its operand line replaces the result line.
const TapeCase kResults[] = {
    {"Normal_PendingPlusRootEquals",
     false,
     "5+9R=",
     {"           5", "V\xAF          9", "+          3", "=          8", " "},
     "           8",
     {}},
    {"Normal_RootPlusTwo",
     false,
     "9R+2=",
     {"V\xAF          9", "           3", "+          2", "=          5", " "},
     "           5",
     {}},
    {"Normal_RootEquals",
     false,
     "9R=",
     {"V\xAF          9", "           3", "=          3", " "},
     "           3",
     {}},
    {"Normal_RootMinusSubtracts",
     false,
     "9R-2=",
     {"V\xAF          9", "           3", "-          2", "=          1", " "},
     "           1",
     {}},
    {"Normal_DigitDropsResult",
     false,
     "9R4+=",
     {"V\xAF          9", "           3", "           4", "=          4", " "},
     "           4",
     {}},
    {"Normal_NothingToApply",
     false,
     "5+R=",
     {"           5", "=          5", " "},
     "           5",
     {}},
    {"Normal_NothingToApplyAtStart", false, "R", {""}, "", {}},
    {"Tape_PendingPlusRootEquals",
     true,
     "5+9R=",
     {"+          5", "V\xAF          9", "+          3", "=          8", ""},
     "           8",
     {}},
    {"Tape_ProductRootPlus",
     true,
     "2*9R+",
     {"           2", "V\xAF          9", "*          3", "+          6", ""},
     "           6",
     {}},
    {"Tape_ProductRootEquals",
     true,
     "2*9R=",
     {"           2", "V\xAF          9", "*          3", ""},
     "~          6",
     {}},
    {"Tape_RootEquals",
     true,
     "9R=",
     {"V\xAF          9", "+          3", "=          3", ""},
     "           3",
     {}},
    {"Tape_ChainedRoot",
     true,
     "9RR=",
     {"V\xAF          9", "V\xAF          3", "+          1.73205081", "=          1.73205081", ""},
     "           1.73205081",
     {}},
    {"Normal_ChainedRootWithPendingPlus",
     false,
     "5+9RR=",
     {"           5", "V\xAF          9", "V\xAF          3", "+          1.73205081",
      "=          6.73205081", " "},
     "           6.73205081",
     {}},
    {"Normal_PendingPlusRootMinus",
     false,
     "5+9R-1=",
     {"           5", "V\xAF          9", "+          3", "-          1", "=          7", " "},
     "           7",
     {}},
    {"Normal_RootOfResultAfterEquals",
     false,
     "5+4=R+",
     {"           5", "+          4", "=          9", "V\xAF          9", "           3", "+"},
     "           3",
     {}},
    // Without a waiting result the product register feeds the function.
    {"Normal_RootOfProductAfterBackspace",
     false,
     "9R4{BS}R",
     {"V\xAF          9", "V\xAF          3", "           1.73205081", " "},
     "~          1.73205081",
     {}},
    {"Normal_ResultTakenInTapeMode",
     false,
     "9R{T}+",
     {"V\xAF          9", "+          3", ""},
     "           3",
     {}},
    {"Tape_ResultTakenInNormalMode",
     true,
     "9R{T}+",
     {"V\xAF          9", "           3", "+"},
     "           3",
     {}},
    {"Normal_PendingResultTakenInTapeMode",
     false,
     "5+9R{T}=",
     {"           5", "V\xAF          9", "+          3", "=          8", ""},
     "           8",
     {}},
    {"Normal_EscapeDropsResult",
     false,
     "9R{Esc}=",
     {"V\xAF          9", "           3", "=          0", " "},
     "",
     {}},
    // The failed reciprocal keeps its operand waiting, as an entry keeps its text.
    {"Normal_FaultKeepsResultWaiting",
     false,
     "0ELI+",
     {"e          0", "ln          1", "1/          0", "           0", "+"},
     "           0",
     {"Floating point division by zero."}},
};
INSTANTIATE_TEST_SUITE_P(Results, EngineTapes, ::testing::ValuesIn(kResults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, TotalLineAfterEachStep) {
  struct Step {
    const char* keys;
    std::string total;
    double sum;
  };
  struct Row {
    bool tapeMode;
    std::vector<Step> steps;
  } const rows[] = {
      {false, {{"5+3=", "           8", 8}, {"=", "          11", 11}, {"+", "          11", 11}}},
      {true, {{"3*", "~          3", 0}, {"4+", "          12", 12}, {"10+", "          22", 22}}},
      {true, {{"2*3=", "~          6", 0}, {"+", "           6", 6}}},
      {false, {{"9R+", "           3", 3}, {"2=", "           5", 5}}},
  };
  for (const Row& r : rows) {
    Restart();  // the mode comes back from the settings file
    if (F->MnNauhalaskin->Checked != r.tapeMode) F->MnNauhalaskin->Click();
    for (const Step& s : r.steps) {
      SCOPED_TRACE(s.keys);
      Run(s.keys);
      EXPECT_EQ(Total(), s.total);
      EXPECT_EQ(F->FSum, s.sum);
    }
  }
}

TEST_F(EngineTest, FunctionSetsProductOnlyWithoutPendingOperator) {
  Run("9R");
  EXPECT_EQ(F->FProduct, 3);
  EXPECT_TRUE(F->FProductActive);
  EXPECT_TRUE(F->FResultWaiting);
  EXPECT_EQ(F->FLastOperand, 3);
  EXPECT_EQ(F->FResultLine, F->ListBox->Items.Count() - 2);
  EXPECT_EQ(F->FLastKey, 'R');
  EXPECT_EQ(F->FOperator, ' ');

  Restart();
  F->MnNauhalaskin->Click();
  Run("2*9R");
  EXPECT_EQ(F->FProduct, 2);  // the first factor stays
  EXPECT_TRUE(F->FProductActive);
  EXPECT_TRUE(F->FResultWaiting);
  EXPECT_EQ(F->FLastOperand, 3);
  EXPECT_EQ(F->FResultLine, -1);
  EXPECT_EQ(F->FOperator, '*');
}

TEST_F(EngineTest, ResultLineGoneIsNotDeletedAgain) {
  Run("9R");
  // Something else took the line away; the next key deletes nothing.
  F->ListBox->Items.Delete(F->FResultLine);
  const int count = F->ListBox->Items.Count();
  Run("+");
  EXPECT_EQ(F->ListBox->Items.Count(), count + 1);
  EXPECT_EQ(Written(), (std::vector<std::string>{"V\xAF          9", "           3", "+"}));
}

TEST_F(EngineTest, DropWaitingResultForgetsIt) {
  Run("9R");
  F->DropWaitingResult();
  EXPECT_FALSE(F->FResultWaiting);
  EXPECT_EQ(F->FResultLine, -1);
  Run("=");  // the product register is still current
  EXPECT_EQ(Written(), (std::vector<std::string>{"V\xAF          9", "           3", "           3",
                                                 "=          3", " "}));
}

TEST_F(EngineTest, PasteDropsAWaitingResult) {
  Run("9R");
  backend.clipboard = "4";
  F->MnLiitaClick(nullptr);
  Run("+");
  EXPECT_EQ(Written(),
            (std::vector<std::string>{"V\xAF          9", "           3", "           4", "+"}));
}

TEST_F(EngineTest, ClearingTheTapeDropsAWaitingResult) {
  Run("5+9R");
  F->MnTyhjNauhaClick(nullptr);
  Run("=");  // the product register (still 0) is current, not the result 3
  EXPECT_EQ(Tape(), (std::vector<std::string>{"+          0", "=          0", " "}));
}

TEST_F(EngineTest, ChainedFunctionOnOneLineTapeKeepsACurrentLine) {
  Run("9R");
  F->DropWaitingResult();
  F->ListBox->Items.Assign({""});
  Run("R");
  EXPECT_EQ(Tape(), (std::vector<std::string>{"V\xAF          3", "           1.73205081", " "}));
}

struct FaultCase {
  const char* name;
  bool tapeMode;
  std::string keys;
  std::vector<std::string> boxes;
  std::vector<std::string> lines;
  std::string entry;
  double sum;
  char op;
  char lastKey;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class EngineFaults : public EngineTest, public ::testing::WithParamInterface<FaultCase> {};

// A fault ends the key where it occurs: lines written stay, registers keep
// what was stored, the entry and the pending operator stay.
TEST_P(EngineFaults, EndTheKeyWhereTheyOccur) {
  const FaultCase& c = GetParam();
  if (c.tapeMode) F->MnNauhalaskin->Click();
  Run(c.keys);
  EXPECT_EQ(BoxTexts(), c.boxes);
  ExpectBoxKinds();
  EXPECT_EQ(Written(), c.lines);
  EXPECT_EQ(Entry(), c.entry);
  EXPECT_EQ(F->FSum, c.sum);
  EXPECT_EQ(F->FOperator, c.op);
  EXPECT_EQ(F->FLastKey, c.lastKey);
  EXPECT_FALSE(F->FResultWaiting);
}

const std::string kE200 = "1" + std::string(200, '0');

const FaultCase kFaults[] = {
    {"LnOfZero",
     false,
     "0L",
     {"Floating point division by zero."},
     {"ln          0", ""},
     "0",
     0,
     ' ',
     ' '},
    {"LnOfNegative",
     false,
     "-1L",
     {"Invalid floating point operation."},
     {"ln         -1", ""},
     "-1",
     0,
     ' ',
     ' '},
    {"LnOfZeroWithPendingPlus",
     false,
     "5+0L",
     {"Floating point division by zero."},
     {"           5", "ln          0", ""},
     "0",
     5,
     '+',
     '+'},
    {"ReciprocalOfZero",
     false,
     "0I",
     {"Floating point division by zero."},
     {"1/          0", ""},
     "0",
     0,
     ' ',
     ' '},
    {"ReciprocalOfZeroTapeMode",
     true,
     "0I",
     {"Floating point division by zero."},
     {"1/          0", ""},
     "0",
     0,
     ' ',
     ' '},
    {"RootOfNegative",
     false,
     "-4R",
     {"Invalid floating point operation."},
     {"V\xAF         -4", ""},
     "-4",
     0,
     ' ',
     ' '},
    {"ExpOverflow",
     false,
     "1000E",
     {"Floating point overflow."},
     {"e       1000", ""},
     "1000",
     0,
     ' ',
     ' '},
    {"ExpOverflowTapeMode",
     true,
     "1000E",
     {"Floating point overflow."},
     {"e       1000", ""},
     "1000",
     0,
     ' ',
     ' '},
    {"SumBeyondRange",
     false,
     "2147483647+1=",
     {"Range check error."},
     {"  2147483647", "+          1", ""},
     "1",
     2147483648.0,
     '+',
     '+'},
    {"SumBeyondRangeTapeMode",
     true,
     "2147483647+1+",
     {"Range check error."},
     {"+ 2147483647", "+          1", ""},
     "1",
     2147483648.0,
     '+',
     '+'},
    {"ProductBeyondRangeTapeMode",
     true,
     "2147483647*2147483647+",
     {"Range check error."},
     {"  2147483647", "* 2147483647", ""},
     "2147483647",
     2147483647.0 * 2147483647.0,
     '*',
     '*'},
    // The first factor cannot be shown; the digits then typed extend the
    // entry until it no longer reads as a double.
    {"HugeFactors",
     false,
     kE200 + "*" + kE200 + "=",
     {"Invalid floating point operation.", "Floating point overflow."},
     {""},
     kE200 + kE200,
     TextToFloat(kE200),
     ' ',
     ' '},
};
INSTANTIATE_TEST_SUITE_P(Faults, EngineFaults, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, ProductOverflowKeepsTheLastSum) {
  Run("2000000000*2000000000");
  int presses = 0;
  double before = 0;
  int linesBefore = 0;
  while (backend.boxes.empty() || backend.boxes.back().text != "Floating point overflow.") {
    ASSERT_LT(++presses, 100);
    before = F->FSum;
    linesBefore = F->ListBox->Items.Count();
    Run("*");
  }
  ExpectBoxKinds();
  EXPECT_TRUE(std::isfinite(F->FSum));
  EXPECT_GT(F->FSum, 1e300);
  EXPECT_EQ(F->FSum, before);
  EXPECT_EQ(F->ListBox->Items.Count(), linesBefore);  // no line for the failed key
  EXPECT_EQ(Entry(), "2000000000");
  EXPECT_EQ(F->FOperator, '*');
}

TEST_F(EngineTest, FaultThenEscapeClearsRegisters) {
  Run("2147483647+1=");
  ASSERT_EQ(backend.boxes.size(), 1u);
  Run("{Esc}");
  EXPECT_EQ(F->FSum, 0);
  EXPECT_EQ(Entry(), "");
  EXPECT_EQ(Total(), "");
  Run("1=");  // the pending "+" survived
  EXPECT_EQ(F->FSum, 1);
  EXPECT_EQ(Total(), "           1");
}

TEST_F(EngineTest, EscapeClearsRegistersAndKeepsTheRest) {
  Run("5+3=9R");
  const std::vector<std::string> tape = Tape();
  const char op = F->FOperator, prev = F->FPrevOperator, last = F->FLastKey;
  const double operand = F->FLastOperand;
  Run("7.{Esc}");
  EXPECT_EQ(Entry(), "");
  EXPECT_EQ(Total(), "");
  EXPECT_FALSE(F->FPointTyped);
  EXPECT_FALSE(F->FProductActive);
  EXPECT_FALSE(F->FResultWaiting);
  EXPECT_EQ(F->FProduct, 0);
  EXPECT_EQ(F->FSum, 0);
  EXPECT_EQ(F->FOperator, op);
  EXPECT_EQ(F->FPrevOperator, prev);
  EXPECT_EQ(F->FLastKey, last);
  EXPECT_EQ(F->FLastOperand, operand);
  EXPECT_EQ(Tape(), tape);
}

TEST_F(EngineTest, ResetEngineGivesTheInitialState) {
  Run("{D2}5+3*9R");
  const int count = F->ListBox->Items.Count();
  F->ResetEngine();
  EXPECT_EQ(F->FDecimals, -1);
  EXPECT_TRUE(F->MnLiukuva->Checked);
  EXPECT_FALSE(F->MnN2->Checked);
  EXPECT_EQ(F->FSum, 0);
  EXPECT_EQ(F->FProduct, 0);
  EXPECT_EQ(F->FLastOperand, 0);
  EXPECT_EQ(F->FOperator, ' ');
  EXPECT_EQ(F->FPrevOperator, ' ');
  EXPECT_EQ(F->FLastKey, ' ');
  EXPECT_FALSE(F->FProductActive);
  EXPECT_FALSE(F->FPointTyped);
  EXPECT_FALSE(F->FResultWaiting);
  EXPECT_EQ(F->FResultLine, -1);
  EXPECT_EQ(F->ListBox->Items.Count(), count + 1);
  EXPECT_EQ(Tape().back(), "");
  EXPECT_EQ(Total(), "");
  EXPECT_EQ(Entry(), "");
}

TEST_F(EngineTest, DecimalsItemsCheckOneMark) {
  struct Row {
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
    EXPECT_EQ(F->FDecimals, r.decimals);
    for (auto m : all) EXPECT_EQ((F->*m)->Checked, m == r.item) << (F->*m)->Name;
  }
}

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
  for (const Row& r : rows) {
    F->SetDecimals(r.decimals);
    EXPECT_EQ(F->FormatTapeNumber(r.x), r.text) << r.x;
  }
}

TEST_F(EngineTest, WriteTapeLineCutsTheMark) {
  F->WriteTapeLine("abc", 1);
  F->WriteTapeLine("", 2);
  EXPECT_EQ(Written(), (std::vector<std::string>{"ab          1", "          2", ""}));
}

TEST_F(EngineTest, IsFunctionKeyAndIsOneOf) {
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
  Run("5+3=");
  const std::vector<std::string> tape = Tape();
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
  Run("2000000000+==");
  EXPECT_EQ(F->FOperator, ' ');
  Run("5=");
  const auto tape = Tape();
  ASSERT_GE(tape.size(), 3u);
  EXPECT_EQ(tape[tape.size() - 3], "           5");
  EXPECT_EQ(tape[tape.size() - 2], "=          5");
}

TEST_F(EngineTest, FaultTakingAResultKeepsItsLine) {
  Run("20000/-700E");
  const auto before = Tape();
  Run("+");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Floating point overflow."});
  EXPECT_EQ(Tape(), before);
}

TEST_F(EngineTest, ChainedFunctionThatCannotShowItsInputKeepsTheCurrentLine) {
  F->MnNauhalaskin->Click();
  Run("99999**");
  F->MnNauhalaskin->Click();
  const auto before = Tape();
  backend.boxes.clear();
  Run("R");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Range check error."});
  EXPECT_EQ(Tape(), before);
}

}  // namespace
}  // namespace zq::test

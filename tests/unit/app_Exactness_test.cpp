// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What a key leaves on the tape when it faults, where the line that takes a
// waiting result goes, what a pasted text becomes, and the order of the
// boxes the about box causes. Each row is a script for zq-vudavu-replay and
// what it must show after, from a new start in an empty folder.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "tests/support/Unprivileged.h"

namespace zq::test {
namespace {

// The tape as the runner prints it, each line between bars, the start's
// empty line first; boxes in the order they opened, "about" for the about box.
struct Row {
  const char* script;
  const char* tape;
  const char* total;
  const char* entry;
  std::vector<std::string> boxes = {};
};

class ExactnessTest : public AppFixture {
 protected:
  void Check(const Row& row) {
    SCOPED_TRACE(row.script);
    Play(row.script);
    EXPECT_EQ(BetweenBars(Tape()), row.tape);
    EXPECT_EQ(Total(), row.total);
    EXPECT_EQ(Entry(), row.entry);
    std::vector<std::string> boxes;
    for (const HeadlessBackend::Box& box : backend.boxes)
      boxes.push_back(box.information ? "about" : box.text);
    EXPECT_EQ(boxes, row.boxes);
  }
};

// After a key that faults the tape is the tape before it plus the lines it
// finished; a line it deleted comes back only when the fault came before
// the line that replaces it.
TEST_F(ExactnessTest, AFaultingKeyNeverLeavesALineTwice) {
  const Row rows[] = {
      // clang-format off
    // The second function writes over the first one's result, then faults.
    {"9EE", "||e          9|e       8103.08392758||", "~       8103.08392758", "", {"Floating point overflow."}},
    {"850Qq", "||\xB2        850|\xB2     722500||", "~     722500", "", {"Range check error."}},
    // The operand line stands where the result stood; the "=" line fails.
    {"{clip:2147483646}{Ctrl+V}+9R=", "||  2147483646|V\xAF          9|+          3||", "~          0", "", {"Range check error."}},
    // With a line between, the key writes on the current line instead.
    {"9E{minimize}{tray:left}E", "||e          9| |e       8103.08392758||", "~       8103.08392758", "", {"Floating point overflow."}},
    // A fault before the first line: the result and the current line stay.
    {"46340.95001Q{click:MnN0}+", "||\xB2      46340.95001000|  2147483647.82932| |", "~ 2147483647.82932", "", {"Range check error."}},
    {"46340.95001Q{minimize}{tray:left}{click:MnN0}+", "||\xB2      46340.95001000|  2147483647.82932| ||", "~ 2147483647.82932", "", {"Range check error."}},
      // clang-format on
  };
  for (const Row& row : rows) {
    StartAfresh();
    Check(row);
  }
}

// The key that takes a waiting result writes its first line over the
// result line, so a selection there stays with the line in its place.
TEST_F(ExactnessTest, TheNextKeyWritesOverAWaitingResultsLine) {
  const Row rows[] = {
      // clang-format off
    {"9R{select:2}R{Ins}", "||V\xAF          9|V\xAF          3|           1.73205081| |", "~          1.73205081", "3"},
    // The selected current line went; the new result line is not selected.
    {"9R{select:3}R{Ins}", "||V\xAF          9|V\xAF          3|           1.73205081| |", "~          1.73205081", ""},
    {"5+9R{select:3}={Ins}", "||           5|V\xAF          9|+          3|=          8| |", "           8", "3"},
    {"9R{click:MnNauhalaskin}{select:2}+{Ins}", "||V\xAF          9|+          3||", "           3", "3"},
    // A line between (the window came back from the tray): the result
    // line goes, and its selection with it.
    {"9R{minimize}{tray:left}{select:2}R{Ins}", "||V\xAF          9| |V\xAF          3|           1.73205081| |", "~          1.73205081", ""},
    {"9R{minimize}{tray:left}+", "||V\xAF          9| |           3|+|", "           3", ""},
      // clang-format on
  };
  for (const Row& row : rows) {
    StartAfresh();
    Check(row);
  }
}

// A pasted text's characters without a Windows-1252 form: minus signs keep
// the sign, the typographic blanks end the number as a blank does, and any
// other becomes "?", so digits never run together.
TEST_F(ExactnessTest, APastedNumberKeepsItsSign) {
  const struct {
    const char* clip;
    const char* entry;
  } cases[] = {
      {"\u22125", "-5"},            // minus sign
      {"\u20107,5", "-7.5"},        // hyphen
      {"\u20113", "-3"},            // non-breaking hyphen
      {"\u20123", "-3"},            // figure dash
      {"\uFE633", "-3"},            // small hyphen-minus
      {"\uFF0D3", "-3"},            // full-width hyphen-minus
      {"1\u202F234,50", "1234.5"},  // narrow no-break space between thousands
      {"1 234,50", "1234.5"},       // an ordinary blank
      {"1\u2009234", "1234"},       // thin space
      {"1\u202F23", "1"},           // no thousands: the blank ends the number
      {"\u2003\u30002", "2"},       // leading blanks are skipped
      {"\u205F-4", "-4"},           // medium mathematical space
      {"12,50 \u20AC", "12.5"},     // the euro sign has its own byte
      {"\u20135", "0"},             // the en dash too: it is no minus
      {"5\u4E2D5", "5"},            // never "55"
      {"\U0001F6005", "0"},         // never "5"
      {"1\u200B5", "1"},            // zero-width space is no blank
      {"-\u22125", "0"},            // two signs
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clip);
    std::string clip;
    for (const char* p = c.clip; *p; ++p) clip += *p == '}' ? "}}" : std::string(1, *p);
    StartAfresh();
    Play("{clip:" + clip + "}{Ctrl+V}");
    EXPECT_EQ(Entry(), c.entry);
    EXPECT_TRUE(backend.boxes.empty());
  }
}

// The about box takes the focus, and the save that causes comes after it:
// a failing save reports over the about box, not before it.
TEST_F(ExactnessTest, TheAboutBoxComesBeforeTheSaveItCauses) {
  const std::string failed = "Cannot create file " + LogPath() + ".";
  for (const char* script : {"5{F1}", "5{click:MnTietoaohjelmasta}"}) {
    Stop();
    // A tape the user may read but not write: every save of it fails.
    WriteFile(LogPath(), "\r\n");
    RunUnprivileged(dir, [&] {
      ASSERT_EQ(::chmod(LogPath().c_str(), 0444), 0);
      backend = HeadlessBackend();
      Start();
      Check({script, "|||", "", "5", {"about", failed}});
    });
  }
}

}  // namespace
}  // namespace zq::test

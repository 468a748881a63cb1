// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The tape file and the tape and clipboard commands.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "AppFixture.h"
#include "tests/support/Unprivileged.h"

namespace zq::test {
namespace {

using Lines = std::vector<std::string>;

class TapeTest : public AppFixture {
 protected:
  // Stops the program, gives it a tape file of these bytes and starts it.
  void StartWithTapeFile(const std::string& bytes) {
    Stop();
    WriteFile(LogPath(), bytes);
    Start();
  }
  void SetTape(const Lines& lines, int selected = -1) {
    F->ListBox->Items.Assign(lines);
    F->ListBox->SetItemIndex(selected);
  }
  // The ways to give each command: its key, its other key, its menu item.
  struct Way {
    const char* name;
    std::function<void()> run;
  };
  std::vector<Way> CopyFromTapeWays() {
    return {{"Ins", [&] { Key(VK_INSERT); }},
            {"double click", [&] { F->ListBox->UserDblClick(); }},
            {"menu", [&] { F->MnKopioilistasta->Click(); }}};
  }
  std::vector<Way> CopyTotalWays() {
    return {{"Ctrl+C", [&] { Key('C', ssCtrl); }},
            {"Ctrl+Ins", [&] { Key(VK_INSERT, ssCtrl); }},
            {"menu", [&] { F->MnKopioi->Click(); }}};
  }
  std::vector<Way> PasteWays() {
    return {{"Ctrl+V", [&] { Key('V', ssCtrl); }},
            {"Shift+Ins", [&] { Key(VK_INSERT, ssShift); }},
            {"menu", [&] { F->MnLiita->Click(); }}};
  }
  std::vector<Way> ClearWays() {
    return {{"Ctrl+Del", [&] { Key(VK_DELETE, ssCtrl); }},
            {"menu", [&] { F->MnTyhjNauha->Click(); }}};
  }
};

// ---- the tape file

TEST_F(TapeTest, RoundTripAcrossARestart) {
  Type("5+3=");
  F->ListBox->Items.Add("V\xAF       9");  // 1252 bytes pass unchanged
  const Lines before = Tape();
  Restart();
  Lines expected = before;
  expected.push_back("");
  EXPECT_EQ(Tape(), expected);
  // Each restart keeps the last line and starts a new current line.
  Restart();
  expected.push_back("");
  EXPECT_EQ(Tape(), expected);
  Stop();
  EXPECT_EQ(ReadFile(LogPath()), CrlfLines(expected));
}

TEST_F(TapeTest, LineEndVariantsLoadLineByLine) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
  };
  const std::vector<Case> cases = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"LF only", "a\nb\n", {"a", "b"}},
      {"CR only", "a\rb\r", {"a", "b"}},
      {"no final line end", "a\r\nb", {"a", "b"}},
      {"empty file", "", {}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"mixed", "a\r\n\nb\r\rc", {"a", "", "b", "", "c"}},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWithTapeFile(c.bytes);
    Lines expected = c.lines;
    expected.push_back("");
    EXPECT_EQ(Tape(), expected);
    EXPECT_TRUE(backend.boxes.empty());
    // Written back with CR LF after every line.
    Stop();
    EXPECT_EQ(ReadFile(LogPath()), CrlfLines(expected));
  }
}

// A file that went through a power loss or a bad copy: no line after a NUL
// block is lost, and the file as it was is kept once before it is replaced.
TEST_F(TapeTest, ANulByteInTheTapeLosesNoLine) {
  const char raw[] = "  line1\r\n  line2\r\n\0hidden\r\n  li\0\0ne3\r\n\0\0";
  const std::string bytes(raw, sizeof raw - 1);
  const std::string copy = dir + "/zq-vudavu-20261222-081530.log";
  struct Case {
    const char* name;
    std::function<void()> saves;  // the first save, and maybe more
  };
  const std::vector<Case> cases = {
      {"closed", [] {}},
      {"deactivated, then closed", [&] { F->DoDeactivate(); }},
      {"deactivated twice, then closed",
       [&] {
         F->DoDeactivate();
         Type("1+");
         F->DoDeactivate();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stop();
    std::filesystem::remove(copy);
    backend.boxes.clear();
    backend.clockSet = true;
    backend.clock = {8, 15, 30, 0, 2026, 12, 22};
    StartWithTapeFile(bytes);
    EXPECT_EQ(Tape(), (Lines{"  line1", "  line2", " hidden", "  li  ne3", "  ", ""}));
    EXPECT_TRUE(backend.boxes.empty());
    Type("5+");
    c.saves();
    const Lines shown = Tape();
    Stop();
    EXPECT_EQ(ReadFile(LogPath()), CrlfLines(shown));
    EXPECT_EQ(ReadFile(copy), bytes);
    ASSERT_EQ(backend.boxes.size(), 1u);
    EXPECT_EQ(backend.boxes[0].text,
              "Nauhatiedostossa " + LogPath() +
                  " oli nollamerkkej\xE4, jotka luettiin v\xE4lily\xF6nneiksi. Tiedosto "
                  "sellaisena kuin se oli on tallennettu tiedostoon " +
                  copy + ".");
    // The next start reads a plain tape: no second copy, no box.
    backend.clock.wMinute = 16;
    Start();
    Stop();
    EXPECT_EQ(backend.boxes.size(), 1u);
    std::vector<std::string> copies;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename().string().starts_with("zq-vudavu-")) copies.push_back(e.path());
    EXPECT_EQ(copies, Lines{copy});
  }
}

TEST_F(TapeTest, ALogInTheWorkingFolderIsNotTheTape) {
  struct BackAtEnd {
    std::filesystem::path cwd = std::filesystem::current_path();
    ~BackAtEnd() { std::filesystem::current_path(cwd); }
  } back;
  const std::string work = dir + "/work";
  std::filesystem::create_directory(work);
  std::filesystem::current_path(work);
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const std::vector<Case> cases = {
      {"a file", [&] { WriteFile(work + "/.log", "mine\r\n"); }},
      {"a folder", [&] { std::filesystem::create_directory(work + "/.log"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stop();
    std::filesystem::remove_all(work + "/.log");
    c.make();
    WriteFile(LogPath(), "tape\r\n");
    Start();
    EXPECT_EQ(TapeFileName, LogPath());
    EXPECT_EQ(Tape(), (Lines{"tape", ""}));
    Stop();
    EXPECT_EQ(ReadFile(LogPath()), "tape\r\n\r\n");
    if (std::filesystem::is_regular_file(work + "/.log"))
      EXPECT_EQ(ReadFile(work + "/.log"), "mine\r\n");
    else
      EXPECT_TRUE(std::filesystem::is_empty(work + "/.log"));
  }
}

TEST_F(TapeTest, ALongTapeRoundTrips) {
  Lines lines;
  for (int i = 0; i < 20000; ++i) lines.push_back("+ " + std::to_string(i));
  StartWithTapeFile(CrlfLines(lines));
  ASSERT_EQ(F->ListBox->Items.Count(), 20001);
  EXPECT_EQ(F->ListBox->Items[19999], "+ 19999");
  Stop();
  lines.push_back("");
  EXPECT_EQ(ReadFile(LogPath()), CrlfLines(lines));
}

// A long tape's line index is written once the window has closed, never at
// a deactivation; the next start counts the lines with it, after keys and
// corrections of the session before.
TEST_F(TapeTest, ALongTapeIsCountedByItsIndexAfterAClose) {
  const std::string index = dir + "/zq-vudavu.idx";
  Lines lines;
  for (int i = 0; i < 200000; ++i) lines.push_back("+ " + std::to_string(i));
  StartWithTapeFile(CrlfLines(lines));
  EXPECT_FALSE(F->ListBox->Items.CountedByIndex());
  Type("5+");
  F->DoDeactivate();
  EXPECT_FALSE(std::filesystem::exists(index)) << "written at a deactivation";
  const Lines first = Tape();
  Stop();
  ASSERT_TRUE(std::filesystem::exists(index));
  Start();
  EXPECT_TRUE(F->ListBox->Items.CountedByIndex());
  Lines expected = first;
  expected.push_back("");
  EXPECT_EQ(Tape(), expected);
  F->ListBox->Items.Put(10, "+ 1000000");
  Type("2=");
  const Lines second = Tape();
  Stop();
  Start();
  EXPECT_TRUE(F->ListBox->Items.CountedByIndex());
  expected = second;
  expected.push_back("");
  EXPECT_EQ(Tape(), expected);
  Stop();
  EXPECT_EQ(ReadFile(LogPath()), CrlfLines(expected));
}

bool IsSocket(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

TEST_F(TapeTest, AnUnreadableTapeFileIsReportedAndKept) {
  Stop();
  std::filesystem::remove(LogPath());
  MakeSocket(LogPath());
  // At the create handler's report, the window is otherwise whole.
  std::vector<std::string> tapeAtReport;
  int panelAtReport = 0;
  backend.onBox = [&](const HeadlessBackend::Box&) {
    tapeAtReport = LaskinForm->ListBox->Items.Lines();
    panelAtReport = LaskinForm->Panel->Height();
  };
  Start();
  backend.onBox = nullptr;
  ASSERT_EQ(backend.boxes.size(), 1u);
  EXPECT_EQ(backend.boxes[0].caption, "ZQ Vudavu");
  EXPECT_EQ(backend.boxes[0].text, "Cannot open file " + LogPath() + ".");
  EXPECT_EQ(backend.boxes[0].flags, MB_OK | MB_ICONHAND);
  EXPECT_EQ(tapeAtReport, Lines{""});
  EXPECT_EQ(panelAtReport, 46);
  EXPECT_TRUE(F->FTapeUnreadable);
  // The program goes on with its single empty line and the new current line.
  EXPECT_EQ(Tape(), (Lines{"", ""}));
  EXPECT_TRUE(F->Showing());

  // Neither a deactivation nor the close replaces the unread file.
  Type("5+3=");
  F->DoDeactivate();
  EXPECT_TRUE(IsSocket(LogPath()));
  Stop();
  EXPECT_TRUE(IsSocket(LogPath()));
  // The close went on: settings and placement are written. The session's
  // lines went to a file of their own, which one box names.
  EXPECT_NE(ReadFile(IniPath()).find("FontSize=12"), std::string::npos);
  EXPECT_EQ(backend.boxes.size(), 2u);

  // The next start tries again; once the file reads, it is the tape again.
  backend.boxes.clear();
  Start();
  EXPECT_EQ(backend.boxes.size(), 1u);
  EXPECT_TRUE(F->FTapeUnreadable);
  Stop();
  std::filesystem::remove(LogPath());
  WriteFile(LogPath(), "x\r\n");
  backend.boxes.clear();
  Start();
  EXPECT_TRUE(backend.boxes.empty());
  EXPECT_FALSE(F->FTapeUnreadable);
  EXPECT_EQ(Tape(), (Lines{"x", ""}));
  Stop();
  EXPECT_EQ(ReadFile(LogPath()), "x\r\n\r\n");
}

TEST_F(TapeTest, ATapeFileWithoutReadPermissionIsKept) {
  Stop();
  WriteFile(LogPath(), "old\r\n");
  test::RunUnprivileged(dir, [&] {
    ASSERT_EQ(::chmod(LogPath().c_str(), 0), 0);
    Start();
    ASSERT_EQ(backend.boxes.size(), 1u);
    EXPECT_EQ(backend.boxes[0].text, "Cannot open file " + LogPath() + ".");
    Stop();
    ASSERT_EQ(::chmod(LogPath().c_str(), 0644), 0);
    EXPECT_EQ(ReadFile(LogPath()), "old\r\n");
  });
}

TEST_F(TapeTest, ATapeThatCannotBeWrittenStopsTheClose) {
  const std::string ini = ReadFile(IniPath());
  std::filesystem::create_directory(LogPath());
  const std::string message = "Cannot create file " + LogPath() + ".";

  // A deactivation reports it and the program goes on.
  F->DoDeactivate();
  ASSERT_EQ(backend.boxes.size(), 1u);
  EXPECT_EQ(backend.boxes[0].text, message);
  EXPECT_EQ(backend.boxes[0].flags, MB_OK | MB_ICONHAND);
  EXPECT_TRUE(F->Showing());

  // The close stops at the tape: nothing else written, the icon stays.
  const size_t iconCalls = backend.iconCalls.size();
  F->UserClose();
  ASSERT_EQ(backend.boxes.size(), 2u);
  EXPECT_EQ(backend.boxes[1].text, message);
  EXPECT_TRUE(F->Showing());
  EXPECT_FALSE(Application->Terminated());
  EXPECT_EQ(ReadFile(IniPath()), ini);
  EXPECT_EQ(backend.iconCalls.size(), iconCalls);
  EXPECT_TRUE(Application->IconShown());

  // Once it can be written, the close goes through.
  std::filesystem::remove(LogPath());
  F->UserClose();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(ReadFile(LogPath()), "\r\n\r\n");
}

TEST_F(TapeTest, RestoringFromTheTrayAddsOneLineEachTime) {
  for (int i = 1; i <= 3; ++i) {
    Application->UserTrayMouse(WM_RBUTTONDOWN);
    EXPECT_FALSE(F->Showing());
    Application->UserTrayMouse(WM_LBUTTONDOWN);
    EXPECT_TRUE(F->Showing());
    EXPECT_EQ(F->ListBox->Items.Count(), 2 + i);
  }
  // Already shown, a left press does not show it again.
  Application->UserTrayMouse(WM_LBUTTONDOWN);
  EXPECT_EQ(F->ListBox->Items.Count(), 5);
  EXPECT_EQ(Tape(), (Lines(5, "")));
}

// ---- copy from the tape

TEST_F(TapeTest, CopyFromTape) {
  struct Case {
    std::string line;
    std::string entry;
    bool point;
  };
  const std::vector<Case> cases = {
      {"+       2.50", "2.50", true},  // as the tape shows it
      {"        7", "7", false},       // blank mark
      {"-      -3", "-3", false},
      {"1/      4", "4", false},  // two-character marks
      {"ln      1", "1", false},
      {"V\xAF       9", "9", false},
      {"=     8.125 x", "8.125", true},  // the first word only
      {"+\t 5", "5", false},
      {"+", "", false},  // the current line: a lone mark
      {"", "", false},
  };
  for (const Way& way : CopyFromTapeWays()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(way.name) + ": " + c.line);
      SetTape({"x", c.line, ""}, 1);
      SetEntry("99");
      Change([&](TCalculator& calc) { calc.FPointTyped = !c.point; });
      way.run();
      EXPECT_EQ(Entry(), c.entry);
      EXPECT_EQ(Calc().FPointTyped, c.point);
      EXPECT_EQ(Tape(), (Lines{"x", c.line, ""}));
    }
  }
  EXPECT_TRUE(backend.boxes.empty());
}

TEST_F(TapeTest, CopyFromTapeWithoutASelectionDoesNothing) {
  for (const Way& way : CopyFromTapeWays()) {
    SCOPED_TRACE(way.name);
    SetTape({"+      5", ""}, -1);
    SetEntry("12");
    Change([&](TCalculator& calc) { calc.FPointTyped = false; });
    way.run();
    EXPECT_EQ(Entry(), "12");
    EXPECT_TRUE(backend.boxes.empty());
  }
}

TEST_F(TapeTest, ACopiedNumberIsTheOperand) {
  SetTape({"+       2.50", ""}, 0);
  Key(VK_INSERT);
  // The point came with the number: another one is not added.
  Type(".5");
  EXPECT_EQ(Entry(), "2.505");
}

TEST_F(TapeTest, AnEnteredNumberTakesThePlaceOfAWaitingResult) {
  // Pasting or copying 4 after a function does what typing 4 does.
  Type("9R4+=");
  const Lines typed = Squeezed();
  ASSERT_FALSE(typed.empty());
  const std::vector<Way> ways = {{"paste",
                                  [&] {
                                    backend.clipboard = "4";
                                    Key('V', ssCtrl);
                                  }},
                                 {"copy from tape", [&] {
                                    F->ListBox->Items.Insert(0, "+       4");
                                    F->ListBox->SetItemIndex(0);
                                    Key(VK_INSERT);
                                    F->ListBox->Items.Delete(0);
                                  }}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    Restart();
    F->ListBox->Items.Assign({""});
    Type("9R");
    way.run();
    Type("+=");
    EXPECT_EQ(Squeezed(), typed);
  }
}

// ---- copy the total

TEST_F(TapeTest, CopyTotal) {
  struct Case {
    std::string total;
    std::string clipboard;
  };
  const std::vector<Case> cases = {
      {"~     6.25", "6.25"},  // the product behind its mark
      {"      2.50", "2.5"},
      {"      3", "3"},
      {"     -0.10", "-0.1"},
      {"", "0"},
      {"~ ", "0"},
      {"  0.123456789", "0.12345679"},
  };
  for (const Way& way : CopyTotalWays()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(way.name) + ": " + c.total);
      SetTotal(c.total);
      SetEntry("4");
      backend.clipboard = "old";
      way.run();
      EXPECT_EQ(backend.clipboard, c.clipboard);
      EXPECT_EQ(Entry(), "4");
      EXPECT_EQ(Total(), c.total);
    }
  }
  EXPECT_TRUE(backend.boxes.empty());
}

TEST_F(TapeTest, CopyTotalAfterACalculation) {
  Type("2.5*3+");
  backend.clipboard.clear();
  Key('C', ssCtrl);
  EXPECT_EQ(backend.clipboard, "7.5");
}

// ---- paste

TEST_F(TapeTest, Paste) {
  struct Case {
    std::string clipboard;
    std::string entry;
    bool point;
  };
  const std::vector<Case> cases = {
      {"12,50 \x80", "12.5", true},  // 1252 euro sign after a blank
      {"12,50 kr", "12.5", true},
      {"-3,25", "-3.25", true},
      {"abc", "0", false},
      {"", "0", false},
      {" \t7", "7", false},
      {"2.5000", "2.5", true},
      {"3x", "3", false},
      {"0,1234567891", "0.12345679", true},
      // Thousands groups, and a currency before the number.
      {"1 000", "1000", false},
      {"1 234,50", "1234.5", true},
      {"1\240234,50 \x80", "1234.5", true},  // no-break blank
      {"1,234.50", "1234.5", true},
      {"-1.234,50", "-1234.5", true},
      {"\20012,50", "12.5", true},  // the euro sign before it
      {"EUR -2 147 483 648", "-2147483648", false},
      // Where no reading is sure, as the number alone is read.
      {"1,234", "1.234", true},
      {"1e3", "1", false},
      {"1 234,50 5 678,00", "1", false},
  };
  for (const Way& way : PasteWays()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(way.name) + ": " + c.clipboard);
      backend.clipboard = c.clipboard;
      SetEntry("99");  // replaced, not extended
      Change([&](TCalculator& calc) { calc.FPointTyped = !c.point; });
      way.run();
      EXPECT_EQ(Entry(), c.entry);
      EXPECT_EQ(Calc().FPointTyped, c.point);
      EXPECT_EQ(backend.clipboard, c.clipboard);
    }
  }
  EXPECT_TRUE(backend.boxes.empty());
}

TEST_F(TapeTest, APastedNumberTakesMoreDigitsAndOnePoint) {
  backend.clipboard = "3";
  Key('V', ssCtrl);
  Type(".5");
  EXPECT_EQ(Entry(), "3.5");
  backend.clipboard = "2,5";
  Key('V', ssCtrl);
  Type(".1");
  EXPECT_EQ(Entry(), "2.51");
}

TEST_F(TapeTest, TheClipboardCannotBeOpened) {
  backend.clipboardFails = true;
  std::vector<Way> ways = CopyTotalWays();
  for (const Way& w : PasteWays()) ways.push_back(w);
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    backend.boxes.clear();
    SetEntry("4");
    SetTotal("      9");
    way.run();
    ASSERT_EQ(backend.boxes.size(), 1u);
    EXPECT_EQ(backend.boxes[0].text, "Cannot open clipboard.");
    EXPECT_EQ(backend.boxes[0].caption, "ZQ Vudavu");
    EXPECT_EQ(Entry(), "4");
    EXPECT_EQ(Total(), "      9");
  }
}

TEST_F(TapeTest, ANumberTooLargeToFormat) {
  for (const char* text : {"99999999999", "2 147 483 648", "$2,147,483,648.00"}) {
    SCOPED_TRACE(text);
    backend.boxes.clear();
    backend.clipboard = text;
    SetEntry("4");
    Key('V', ssCtrl);
    ASSERT_EQ(backend.boxes.size(), 1u);
    EXPECT_EQ(backend.boxes[0].text, "Range check error.");
    EXPECT_EQ(Entry(), "4");
  }

  backend.boxes.clear();
  SetTotal("  -99999999999");
  backend.clipboard = "old";
  Key('C', ssCtrl);
  ASSERT_EQ(backend.boxes.size(), 1u);
  EXPECT_EQ(backend.boxes[0].text, "Range check error.");
  EXPECT_EQ(backend.clipboard, "old");
}

// ---- clear the tape

TEST_F(TapeTest, ClearTape) {
  for (const Way& way : ClearWays()) {
    SCOPED_TRACE(way.name);
    Type("5+2");
    Change([&](TCalculator& calc) { calc.FPointTyped = true; });
    way.run();
    EXPECT_EQ(Tape(), Lines{""});
    EXPECT_EQ(Entry(), "");
    EXPECT_EQ(Total(), "");
    EXPECT_EQ(Calc().FSum, 0);
    EXPECT_FALSE(Calc().FPointTyped);
    EXPECT_EQ(Calc().FOperator, '+');
    Type("\x1b");  // Escape: the next round starts from nothing
  }
  EXPECT_TRUE(backend.boxes.empty());
}

TEST_F(TapeTest, ClearingKeepsThePendingOperator) {
  struct Case {
    std::string before;
    std::string last;
  };
  // 3 = applies the kept operator to a zero sum.
  const std::vector<Case> cases = {{"5+", "= 3"}, {"5-", "= -3"}, {"5*", "= 0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    Restart();
    Type(c.before);
    Key(VK_DELETE, ssCtrl);
    Type("3=");
    // The line before the new current line.
    const Lines tape = Squeezed();
    ASSERT_GE(tape.size(), 2u);
    EXPECT_EQ(tape[tape.size() - 2], c.last) << ::testing::PrintToString(tape);
  }
}

TEST_F(TapeTest, TheFileKeepsTheOldLinesUntilTheNextSave) {
  Type("5+3=");
  F->DoDeactivate();
  const std::string saved = ReadFile(LogPath());
  Key(VK_DELETE, ssCtrl);
  EXPECT_EQ(ReadFile(LogPath()), saved);
  F->DoDeactivate();
  EXPECT_EQ(ReadFile(LogPath()), "\r\n");
}

}  // namespace
}  // namespace zq::test

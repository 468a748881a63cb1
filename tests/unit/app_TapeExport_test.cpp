// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The tape printed and saved: which lines, the text and CSV forms, the
// header of a printed page, and the two commands with their dialogs.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "AppFixture.h"
#include "calc/TapeExport.h"
#include "calc/TapeLine.h"
#include "platform/Errors.h"

namespace zq::test {
namespace {

// Checks how the tape leaves the program, first by the export functions and then by the commands.
// The function tests pick a span of lines from a tape and a selection and compare its text or CSV
// form byte for byte; the file name, print stamp and page label are tested apart. The command
// tests run the form after "5+3=" has been typed. There the headless backend is told the user's
// answers, file names and choices before the key or click, and its records of dialogs and boxes
// are read afterwards, together with the files written.
TStrings TapeOf(const std::vector<std::string>& lines) {
  TStrings t;
  t.Assign(lines);
  return t;
}

// Marks of one and two characters, a blank mark, empty lines from earlier
// runs, numbers with and without decimals, a negative one, and the empty
// current line at the end.
const std::vector<std::string> kTape = {
    "",
    "           5",
    "+          3.25",
    "=          8.25",
    " ",
    "V\xAF          2",
    "           1.41421356",
    "1/         4",
    "           0.25",
    "ln         1",
    "-         -0.5",
    "*          2",
    "+",
    "",
};

// The tape holds one byte per character and the output is UTF-8, so the byte AF comes out as C2
// AF. Fourteen lines go in and thirteen come out: only the empty current line at the end is
// dropped, while the empty and blank lines further up stay.
TEST(TapeExport, TextIsTheLinesAsShownInUtf8WithLineFeeds) {
  const TStrings tape = TapeOf(kTape);
  EXPECT_EQ(TapeAsText(tape, TapeOutputLines(tape, -1)),
            "\n"
            "           5\n"
            "+          3.25\n"
            "=          8.25\n"
            " \n"
            "V\xC2\xAF          2\n"
            "           1.41421356\n"
            "1/         4\n"
            "           0.25\n"
            "ln         1\n"
            "-         -0.5\n"
            "*          2\n"
            "+\n");
}

// Of the thirteen lines in the span ten become rows; the empty one, the blank one and the lone "+"
// hold no number. A number without a mark keeps its empty first field, so each row has two fields.
// Lines end in CR LF here, unlike the LF of the text form.
TEST(TapeExport, CsvHasAHeaderAndARowForEveryLineWithANumber) {
  const TStrings tape = TapeOf(kTape);
  EXPECT_EQ(TapeAsCsv(tape, TapeOutputLines(tape, -1)),
            "merkki,luku\r\n"
            ",5\r\n"
            "+,3.25\r\n"
            "=,8.25\r\n"
            "V\xC2\xAF,2\r\n"
            ",1.41421356\r\n"
            "1/,4\r\n"
            ",0.25\r\n"
            "ln,1\r\n"
            "-,-0.5\r\n"
            "*,2\r\n");
}

// The decimal comma needs no quotes, as the fields are parted by a semicolon: "+          3.25"
// becomes +;3,25.
TEST(TapeExport, SemicolonCsvHasTheSameRowsWithACommaInTheNumbers) {
  const TStrings tape = TapeOf(kTape);
  EXPECT_EQ(TapeAsCsv(tape, TapeOutputLines(tape, -1), TTapeFormat::CsvSemicolon),
            "merkki;luku\r\n"
            ";5\r\n"
            "+;3,25\r\n"
            "=;8,25\r\n"
            "V\xC2\xAF;2\r\n"
            ";1,41421356\r\n"
            "1/;4\r\n"
            ";0,25\r\n"
            "ln;1\r\n"
            "-;-0,5\r\n"
            "*;2\r\n");
}

// The mark is taken from the first columns and the number from what follows. Words after a number
// are ignored, so "12 und mehr" gives 12, but a second decimal point spoils it: "1.2.3" is no
// number at all.
TEST(TapeExport, CsvSplitsEachLineAsTheCopyFromTheTapeDoes) {
  struct Case {
    const char* line;
    bool number;
    const char* mark;
    const char* value;
  };
  const Case cases[] = {
      {"+          3", true, "+", "3"},
      {"=         19.75", true, "=", "19.75"},
      {"           7", true, "", "7"},
      {"1/         4", true, "1/", "4"},
      {"-         -2.5", true, "-", "-2.5"},
      {"+2", false, "", ""},  // the mark's columns hold the digit: no number, as when copied
      {"", false, "", ""},
      {" ", false, "", ""},
      {"+", false, "", ""},
      {"*  ", false, "", ""},
      {"+          abc", false, "", ""},
      {"+          1.2.3", false, "", ""},
      {"+          -", false, "", ""},
      {"+          12 und mehr", true, "+", "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const TTapeLine line = ParseTapeLine(c.line);
    // This must come first and stop the test on a mismatch, since the mark and number are compared
    // only for lines that hold a number.
    ASSERT_EQ(line.HoldsNumber(), c.number);
    if (!c.number) continue;
    EXPECT_EQ(line.Mark, c.mark);
    EXPECT_EQ(line.Number, c.value);
  }
}

// A field that holds the separator or a quote is put in quotes, and a quote inside is doubled: the
// mark made of a quote and a comma becomes a quote, two quotes, the comma and a quote.
TEST(TapeExport, CsvQuotesAFieldThatNeedsIt) {
  // Only lines read from a tape file can hold such marks.
  // The marks: a quote and a comma; a comma; a-umlaut and a quote.
  const TStrings tape = TapeOf({"\",  1", ", 2", "\xE4\" 3"});
  // The span is given directly as first line and count, so the rules that choose the lines play no
  // part here.
  EXPECT_EQ(TapeAsCsv(tape, {0, 3}),
            "merkki,luku\r\n"
            "\"\"\",\",1\r\n"
            "\",\",2\r\n"
            "\"\xC3\xA4\"\"\",3\r\n");
  // With ";" between the fields, a ";" is quoted and a "," is not.
  const TStrings semi = TapeOf({";  1", ", 2.5"});
  EXPECT_EQ(TapeAsCsv(semi, {0, 2}, TTapeFormat::CsvSemicolon),
            "merkki;luku\r\n"
            "\";\";1\r\n"
            ",;2,5\r\n");
}

TEST(TapeExport, WhichLinesLeave) {
  struct Case {
    const char* name;
    std::vector<std::string> tape;
    int selected;
    TTapeSpan span;
  };
  const std::vector<Case> cases = {
      {"the whole tape without the empty current line", {"a", "b", ""}, -1, {0, 2}},
      {"a current line of a blank is empty too", {"a", "b", " "}, -1, {0, 2}},
      {"a pending operator on the current line stays", {"a", "+"}, -1, {0, 2}},
      {"from the selected line to the end", {"a", "b", "c", ""}, 1, {1, 2}},
      {"the last line selected", {"a", "b", "c"}, 2, {2, 1}},
      {"the empty current line selected: nothing", {"a", ""}, 1, {1, 0}},
      {"an empty line in the middle stays", {"a", "", "b", ""}, -1, {0, 3}},
      {"an empty tape", {}, -1, {0, 0}},
      {"only the empty current line", {""}, -1, {0, 0}},
      {"a selection past the end counts as none", {"a", ""}, 7, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TTapeSpan s = TapeOutputLines(TapeOf(c.tape), c.selected);
    EXPECT_EQ(s.First, c.span.First);
    EXPECT_EQ(s.Count, c.span.Count);
  }
}

// The ending .csv cannot tell the two CSV forms apart, so a semicolon fallback is kept and a text
// fallback gives the comma form. The ending .txt gives text whatever the fallback, and case does
// not matter. Only a dot in the last part of the path counts: "/a.csv/nauha" and "csv" name no
// type.
TEST(TapeExport, TheTypeByTheExtension) {
  struct Case {
    const char* path;
    TTapeFormat fallback, format;
    bool named;
  };
  const Case cases[] = {
      {"/a/nauha.csv", TTapeFormat::Text, TTapeFormat::Csv, true},
      {"/a/nauha.csv", TTapeFormat::Csv, TTapeFormat::Csv, true},
      {"/a/nauha.csv", TTapeFormat::CsvSemicolon, TTapeFormat::CsvSemicolon, true},
      {"/a/nauha.txt", TTapeFormat::CsvSemicolon, TTapeFormat::Text, true},
      {"/a/nauha", TTapeFormat::CsvSemicolon, TTapeFormat::CsvSemicolon, false},
      {"/a/nauha.CSV", TTapeFormat::Text, TTapeFormat::Csv, true},
      {"/a/nauha.txt", TTapeFormat::Csv, TTapeFormat::Text, true},
      {"/a/nauha.Txt", TTapeFormat::Csv, TTapeFormat::Text, true},
      {"/a/nauha", TTapeFormat::Csv, TTapeFormat::Csv, false},
      {"/a/nauha.dat", TTapeFormat::Text, TTapeFormat::Text, false},
      {"/a.csv/nauha", TTapeFormat::Text, TTapeFormat::Text, false},
      {"csv", TTapeFormat::Text, TTapeFormat::Text, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(TapeFormatOf(c.path, c.fallback), c.format);
    // The format alone cannot show whether the path named it or the fallback was used, as with
    // "/a/nauha.csv" and "/a/nauha", which both give Csv for a Csv fallback.
    EXPECT_EQ(NamesTapeFormat(c.path), c.named);
  }
}

// The file name pads month and day to two digits, so names sort by date. The stamp pads only the
// minutes: 7:05 on 6 February reads "6.2.2026 klo 7.05". The second date has two digits everywhere
// and shows that nothing is cut.
TEST(TapeExport, TheHeaderAndFileNameTexts) {
  TSystemTime t;
  t.wYear = 2026, t.wMonth = 2, t.wDay = 6, t.wHour = 7, t.wMinute = 5;
  EXPECT_EQ(TapeFileStem(t), "nauha-2026-02-06");
  EXPECT_EQ(PrintStamp(t), "6.2.2026 klo 7.05");
  t.wMonth = 12, t.wDay = 22, t.wHour = 23, t.wMinute = 59;
  EXPECT_EQ(TapeFileStem(t), "nauha-2026-12-22");
  EXPECT_EQ(PrintStamp(t), "22.12.2026 klo 23.59");
  EXPECT_EQ(PageLabel(1, 1), "sivu 1/1");
  EXPECT_EQ(PageLabel(3, 14926), "sivu 3/14926");
}

// ---- the commands in the running program

class TapeCommandsTest : public AppFixture {
 protected:
  // The time is set before the program starts; the printed header shows it later as 9.30.
  void BeforeStart() override { backend.SetClock(9, 30, 0, 0); }
  // The base has to run first, as it makes the form that Type writes to. The typed sum leaves five
  // lines: an empty one, 5, + 3, = 8 and the empty current line. The tests below count on this,
  // with index 2 as the "+" line and index 4 as the empty one.
  void SetUp() override {
    AppFixture::SetUp();
    backend.clock.wYear = 2026, backend.clock.wMonth = 12, backend.clock.wDay = 22;
    Type("5+3=");
  }
  // The name a dialog should open with; ext brings its own dot. The date in it is the one set in
  // SetUp and must change with it.
  std::string Proposed(const char* ext) const { return dir + "/nauha-2026-12-22" + ext; }
};

// With no saveAs set, the backend accepts the name the dialog proposes. The file starts with a
// line feed because the first line of the tape is empty.
TEST_F(TapeCommandsTest, CtrlSSavesWhereTheDialogSays) {
  Key('S', ssCtrl);
  ASSERT_EQ(backend.dialogs.size(), 1u);
  EXPECT_FALSE(backend.dialogs[0].print);
  EXPECT_EQ(backend.dialogs[0].fileName, Proposed(".txt"));
  EXPECT_EQ(ReadFile(Proposed(".txt")), "\n           5\n+          3\n=          8\n");
  // Nothing of the program changed: the tape, its file, the boxes.
  EXPECT_EQ(Tape().size(), 5u);
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
  EXPECT_TRUE(backend.boxes.empty());
}

TEST_F(TapeCommandsTest, TheNextSaveOffersTheFolderAndTypeOfTheLast) {
  const std::string sub = dir + "/raportit";
  std::filesystem::create_directory(sub);
  backend.saveAs = sub + "/oma.CSV";
  F->MnTallenna->Click();
  EXPECT_EQ(ReadFile(sub + "/oma.CSV"), "merkki,luku\r\n,5\r\n+,3\r\n=,8\r\n");
  // With saveAs empty, the second dialog shows the program's own proposal, and the IDCANCEL keeps
  // it from being written. Folder and type come from the last save, but the name is built anew
  // from the date and does not repeat "oma".
  backend.saveAs.clear();
  backend.answers = {IDCANCEL};
  F->MnTallenna->Click();
  ASSERT_EQ(backend.dialogs.size(), 2u);
  EXPECT_EQ(backend.dialogs[1].fileName, sub + "/nauha-2026-12-22.csv");
  EXPECT_EQ(backend.dialogs[1].typeIndex, 1);
  EXPECT_FALSE(std::filesystem::exists(sub + "/nauha-2026-12-22.csv"));
}

TEST_F(TapeCommandsTest, TheSaveDialogOffersTextAndTwoCsvFlavours) {
  backend.answers = {IDCANCEL};
  Key('S', ssCtrl);
  ASSERT_EQ(backend.dialogs.size(), 1u);
  EXPECT_EQ(backend.dialogs[0].types, (std::vector<std::string>{"Teksti", "CSV (pilkku, piste)",
                                                                "CSV (puolipiste, pilkku)"}));
  EXPECT_EQ(backend.dialogs[0].typeIndex, 0);
  // The semicolon flavour chosen once is offered the next time.
  backend.saveAs = dir + "/t.csv";
  // A choice holds the index of the type, the tick of the save dialog's check box and the print
  // dialog's selection. Index 2 is the semicolon form; the path's .csv alone would not say which
  // CSV is meant.
  backend.choices = {{2, false, false}};
  Key('S', ssCtrl);
  EXPECT_EQ(ReadFile(dir + "/t.csv"), "merkki;luku\r\n;5\r\n+;3\r\n=;8\r\n");
  backend.saveAs.clear();
  backend.answers = {IDCANCEL};
  Key('S', ssCtrl);
  // The records are not cleared in this test: one cancelled dialog, one that saved and one
  // cancelled again make three, so the last is at index 2.
  ASSERT_EQ(backend.dialogs.size(), 3u);
  EXPECT_EQ(backend.dialogs[2].typeIndex, 2);
  EXPECT_EQ(backend.dialogs[2].fileName, Proposed(".csv"));
}

// Both flavours as a spreadsheet would read them: Python's csv module with
// the separator, and the numbers with the decimal mark, each flavour names.
TEST_F(TapeCommandsTest, BothCsvFlavoursReadBackWithPythonsCsvModule) {
  if (std::system("command -v python3 >/dev/null") != 0)
    GTEST_SKIP() << "python3 is missing; tools/setup installs it";
  // The second sum brings a decimal and negative numbers. Without the 12.5 no field would hold a
  // decimal mark, and the two forms would differ only in their separator.
  Type("12.5*-2=");
  const std::string script = dir + "/read.py";
  // The script opens the file with newline='' so that the csv module sees the CR LF itself, and
  // strict=True makes bad quoting an error. It fails if the other form's decimal mark appears in a
  // number. The numbers are printed through float, so a 5 comes out as 5.0 and both forms give the
  // same expected rows.
  WriteFile(script,
            "import csv, sys\n"
            "path, separator, mark = sys.argv[1:4]\n"
            "other = '.' if mark == ',' else ','\n"
            "with open(path, newline='', encoding='utf-8') as f:\n"
            "    rows = list(csv.reader(f, delimiter=separator, strict=True))\n"
            "assert rows[0] == ['merkki', 'luku'], rows[0]\n"
            "for row in rows[1:]:\n"
            "    assert len(row) == 2 and other not in row[1], row\n"
            "    print(row[0] + '|' + repr(float(row[1].replace(mark, '.'))))\n");
  const std::vector<std::string> expected = {"|5.0",  "+|3.0",  "=|8.0",
                                             "|12.5", "*|-2.0", "=|-25.0"};
  struct Flavour {
    int type;
    const char* separator;
    const char* mark;
  };
  for (const Flavour& f : {Flavour{1, ",", "."}, Flavour{2, ";", ","}}) {
    SCOPED_TRACE(f.separator);
    const std::string csv = dir + "/t" + std::to_string(f.type) + ".csv";
    backend.saveAs = csv;
    backend.choices = {{f.type, false, false}};
    Key('S', ssCtrl);
    std::string out;
    std::string command = "python3";
    // The single quotes keep the shell from taking the semicolon argument as the end of the
    // command.
    for (const std::string& arg : {script, csv, std::string(f.separator), std::string(f.mark)})
      command.append(" '").append(arg).append("'");
    // Python reports a failed assert on stderr; joined to stdout, it shows in the test's failure
    // message.
    command += " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    // The exit status is checked apart from the rows, since a script that fails late has already
    // printed some of them.
    EXPECT_EQ(pclose(p), 0) << out;
    std::vector<std::string> rows;
    for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
      rows.push_back(out.substr(at, end - at));
    EXPECT_EQ(rows, expected) << out;
  }
}

// A path without an ending names no format, so the type shown in the dialog decides. The file
// keeps the name as typed, with no ending added.
TEST_F(TapeCommandsTest, ANameWithoutItsTypeIsSavedAsTheTypeChosen) {
  backend.saveAs = dir + "/ilman";
  F->FExportFormat = TTapeFormat::Csv;  // the dialog opens on CSV and keeps it
  Key('S', ssCtrl);
  EXPECT_EQ(ReadFile(dir + "/ilman"), "merkki,luku\r\n,5\r\n+,3\r\n=,8\r\n");
}

TEST_F(TapeCommandsTest, TheWholeTapeUnlessTheCheckBoxAsksForLess) {
  const std::string whole = "\n           5\n+          3\n=          8\n";
  struct Case {
    const char* name;
    int selected;
    bool tick;
    bool enabled;
    std::string saved;
  };
  // Index 2 is the line "+          3", so a ticked box saves that line and the one after it. In
  // the last two rows the tick is given although the box is disabled, and must have no effect.
  // From the empty current line the span would hold no lines.
  const std::vector<Case> cases = {
      {"a line selected, the box left off", 2, false, true, whole},
      {"a line selected, the box ticked", 2, true, true, "+          3\n=          8\n"},
      {"nothing selected: the box cannot be ticked", -1, true, false, whole},
      {"the empty current line selected: nothing to take from there", 4, true, false, whole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each row, so that dialogs[0] is the dialog of this row.
    backend.dialogs.clear();
    F->ListBox->SetItemIndex(c.selected);
    backend.saveAs = dir + "/t.txt";
    backend.choices = {{-1, c.tick, false}};
    Key('S', ssCtrl);
    ASSERT_EQ(backend.dialogs.size(), 1u);
    EXPECT_EQ(backend.dialogs[0].option, "Vain valitusta rivist\xE4 alkaen");
    EXPECT_EQ(backend.dialogs[0].optionEnabled, c.enabled);
    EXPECT_EQ(ReadFile(dir + "/t.txt"), c.saved);
    // The selection is left as it was.
    EXPECT_EQ(F->ListBox->ItemIndex(), c.selected);
  }
}

// The script's export has no check box to tick; a selected line is enough to shorten the span. The
// result matches the ticked case of the save dialog.
TEST_F(TapeCommandsTest, TheRunnersExportTakesFromTheSelectedLine) {
  Play("{select:2}{export:" + dir + "/t.txt}");
  EXPECT_EQ(ReadFile(dir + "/t.txt"), "+          3\n=          8\n");
}

TEST_F(TapeCommandsTest, AFileThatCannotBeWrittenIsTheUsualBoxAndTheOldFileStays) {
  struct Case {
    const char* name;
    std::string path;
  };
  // Written before the failing saves, so that the check after the loop shows they left a file
  // beside them alone.
  WriteFile(dir + "/old.txt", "old\n");
  const std::vector<Case> cases = {
      {"no such folder", dir + "/none/t.txt"},
      {"a folder", dir},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend.boxes.clear();
    backend.saveAs = c.path;
    Key('S', ssCtrl);
    ASSERT_EQ(backend.boxes.size(), 1u);
    EXPECT_EQ(backend.boxes[0].text, "Cannot create file " + c.path + ".");
    EXPECT_EQ(backend.boxes[0].caption, "ZQ Vudavu");
    EXPECT_EQ(backend.boxes[0].flags, MB_OK | MB_ICONHAND);
  }
  EXPECT_EQ(ReadFile(dir + "/old.txt"), "old\n");
  // An existing file is replaced whole, and no new file is left beside it.
  backend.saveAs = dir + "/old.txt";
  Key('S', ssCtrl);
  EXPECT_EQ(ReadFile(dir + "/old.txt"), "\n           5\n+          3\n=          8\n");
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".new-"), std::string::npos) << e.path();
}

// Refusing the dialog is not an error, so no box may follow.
TEST_F(TapeCommandsTest, ACancelledSaveWritesNothing) {
  backend.answers = {IDCANCEL};
  Key('S', ssCtrl);
  EXPECT_FALSE(std::filesystem::exists(Proposed(".txt")));
  EXPECT_TRUE(backend.boxes.empty());
}

// The dialog gets the whole tape and, apart from it, the line where a selection would start. The
// lines leave out the empty current one but keep the empty first one, so index 1 is the same line
// on the tape and in the print.
TEST_F(TapeCommandsTest, CtrlPPrintsTheLinesWithTheirHeaderAndOffersAPdf) {
  F->ListBox->UserSelect(1);
  Key('P', ssCtrl);
  ASSERT_EQ(backend.dialogs.size(), 1u);
  const HeadlessBackend::DialogCall& d = backend.dialogs[0];
  EXPECT_TRUE(d.print);
  EXPECT_EQ(d.fileName, Proposed(".pdf"));
  // The whole tape, though a line is selected; the selection is offered.
  EXPECT_EQ(d.lines,
            (std::vector<std::string>{"", "           5", "+          3", "=          8"}));
  EXPECT_EQ(d.selectionStart, 1);
  EXPECT_EQ(d.header, "ZQ-Vudavu | 22.12.2026 klo 9.30 | sivu 1/1");
  // Printing writes no file and changes nothing.
  EXPECT_FALSE(std::filesystem::exists(Proposed(".pdf")));
  EXPECT_EQ(Tape().size(), 5u);
  EXPECT_TRUE(backend.boxes.empty());
}

TEST_F(TapeCommandsTest, ThePrintDialogsSelectionPrintsFromTheSelectedLine) {
  struct Case {
    const char* name;
    int selected;
    int offered;
    std::vector<std::string> printed;
  };
  const std::vector<Case> cases = {
      {"a line selected", 2, 2, {"+          3", "=          8"}},
      {"the last line with a number", 3, 3, {"=          8"}},
      {"nothing selected: no selection to print",
       -1,
       -1,
       {"", "           5", "+          3", "=          8"}},
      {"the empty current line: nothing to print from there",
       4,
       -1,
       {"", "           5", "+          3", "=          8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend.dialogs.clear();
    F->ListBox->SetItemIndex(c.selected);
    backend.choices = {{-1, false, true}};
    Key('P', ssCtrl);
    ASSERT_EQ(backend.dialogs.size(), 1u);
    EXPECT_EQ(backend.dialogs[0].selectionStart, c.offered);
    EXPECT_EQ(backend.dialogs[0].lines, c.printed);
  }
}

// Only the proposed name is checked. The headless print writes no file, so the folder need not
// exist.
TEST_F(TapeCommandsTest, ThePdfIsOfferedInTheDocumentsFolder) {
  backend.documentsFolder = "/home/someone/Asiakirjat";
  F->MnTulosta->Click();
  ASSERT_EQ(backend.dialogs.size(), 1u);
  EXPECT_EQ(backend.dialogs[0].fileName, "/home/someone/Asiakirjat/nauha-2026-12-22.pdf");
}

// A print killed while writing its PDF leaves its new file; the next print
// sweeps what gone processes left under the names prints are given.
TEST_F(TapeCommandsTest, APrintSweepsWhatKilledPrintsLeft) {
  // The child ends at once and waitpid collects it, which frees its number. Uncollected, it would
  // remain as a zombie and could still count as a running process.
  const pid_t gone = ::fork();
  // The child leaves by _exit, so it runs no exit handlers and does not flush output buffers
  // copied from the test.
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  // This child waits until it is killed at the end of the test, so its number belongs to a running
  // process while the print sweeps.
  const pid_t alive = ::fork();
  if (alive == 0) {
    ::pause();
    ::_exit(0);
  }
  const std::string g = std::to_string(gone), a = std::to_string(alive);
  struct Case {
    std::string name;
    bool removed;
  };
  // A file goes only if its name has the stem of TapeFileStem, then ".pdf.new-" and the number of
  // a process that is gone. The kept rows each break one part: a running process, an "x" before
  // the number, a month of one digit, a name without the date stem, and the ending of a text save.
  const std::vector<Case> cases = {
      {"nauha-2026-12-22.pdf.new-" + g, true},   // today's name
      {"nauha-2026-11-03.pdf.new-" + g, true},   // another day's
      {"nauha-2026-12-22.pdf.new-" + a, false},  // a print in progress
      {"nauha-2026-12-22.pdf.new-x" + g, false},
      {"nauha-2026-1-22.pdf.new-" + g, false},
      {"oma.pdf.new-" + g, false},  // a name of the user's: its own print sweeps it
      {"nauha-2026-12-22.txt.new-" + g, false},
  };
  for (const Case& c : cases) WriteFile(dir + "/" + c.name, "%PDF-1.4 ...");
  // A folder whose name fits the pattern in full must stay: the sweep is for files only.
  const std::string folder = dir + "/nauha-2026-12-21.pdf.new-" + g;
  std::filesystem::create_directory(folder);
  Key('P', ssCtrl);
  ASSERT_EQ(backend.dialogs.size(), 1u);
  for (const Case& c : cases)
    EXPECT_EQ(std::filesystem::exists(dir + "/" + c.name), !c.removed) << c.name;
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  ::kill(alive, SIGKILL);
  ::waitpid(alive, nullptr, 0);
}

// Root saving through a link never replaces another user's file behind it.
TEST_F(TapeCommandsTest, RootRefusesToSaveThroughALinkToAnotherUsersFile) {
  // Only root can give a file to another user, so without it the test cannot be set up.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root (as the tests run in CI)";
  const std::string theirs = dir + "/theirs.txt", mine = dir + "/mine.txt";
  WriteFile(theirs, "theirs\n");
  WriteFile(mine, "mine\n");
  // The number stands for some user other than root; it has to match the st_uid check below.
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  // The two links are alike except for the owner of the file behind them, so the owner alone must
  // decide between refusal and saving.
  std::filesystem::create_symlink(theirs, dir + "/to-theirs.txt");
  std::filesystem::create_symlink(mine, dir + "/to-mine.txt");
  backend.saveAs = dir + "/to-theirs.txt";
  Key('S', ssCtrl);
  ASSERT_EQ(backend.boxes.size(), 1u);
  EXPECT_EQ(backend.boxes[0].caption, "Virhe!");
  EXPECT_EQ(backend.boxes[0].text,
            "Tiedosto " + dir + "/to-theirs.txt on linkki toisen k\xE4ytt\xE4j\xE4n tiedostoon " +
                theirs +
                ". P\xE4\xE4k\xE4ytt\xE4j\xE4n\xE4 sit\xE4 ei korvata; valitse toinen nimi.");
  EXPECT_EQ(ReadFile(theirs), "theirs\n");
  // The owner is checked as well as the content, since a file replaced by a new one would belong
  // to root.
  struct stat st {};
  ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  // Root's own file behind a link, and another user's file named as it is,
  // are saved as always.
  backend.saveAs = dir + "/to-mine.txt";
  Key('S', ssCtrl);
  EXPECT_EQ(ReadFile(mine), "\n           5\n+          3\n=          8\n");
  // Here the path is the file itself, not a link, so root's save goes through although another
  // user owns it.
  backend.saveAs = theirs;
  Key('S', ssCtrl);
  EXPECT_EQ(ReadFile(theirs), "\n           5\n+          3\n=          8\n");
  // Still the one box of the refusal: the two later saves added none.
  EXPECT_EQ(backend.boxes.size(), 1u);
}

}  // namespace
}  // namespace zq::test

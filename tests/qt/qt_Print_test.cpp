// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Printing to a PDF file without the dialog, read back with pdfinfo and
// pdftotext: whole lines on every page, the header on each, the page range,
// the columns, and a cancel that leaves no file.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QRadioButton>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "calc/TapeExport.h"
#include "platform/Cp1252.h"
#include "platform/Errors.h"
#include "platform/qt/QtPrint.h"
#include "platform/qt/QtText.h"
#include "tests/qt/QtTestUtil.h"
#include "tests/support/TempFolder.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;

// Prints made-up tapes to a PDF in a temporary folder and reads the file back with poppler's
// command-line tools, then answers the print and save dialogs from code. The fixture supplies the
// folder, the documents and an A4 printer; its helpers turn the tools' output into page counts and
// squeezed lines that the tests compare. A dialog test hands WhenOpen its answer before the call
// that opens the dialog, because that call returns only once the dialog has been answered.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // The tool's exit status is not looked at: a command that fails shows up as missing output,
    // which Pages() turns into -1.
    pclose(p);
  }
  return out;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A newline at the very end adds no empty line: "a\nb\n" gives two lines.
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Runs of blanks squeezed to one, ends trimmed: how pdftotext's spacing
// compares with the tape's.
std::string Squeezed(const std::string& s) {
  std::string out;
  for (char c : s) {
    // pdftotext ends each page with a form feed, which would otherwise count as a line of its own
    // or stick to the next one.
    if (c == '\f') continue;
    // A blank is kept only after something that isn't a blank, so "+    0.25" becomes "+ 0.25" and
    // a row without a mark begins with its number.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

class QtPrint : public ::testing::Test {
 protected:
  // Made in SetUp once the tools are found, so a skipped test creates no folder; its destructor
  // removes the PDFs with it.
  std::optional<test::TempFolder> folder;
  std::string dir;
  QObject polls;
  void SetUp() override {
    if (std::system("command -v pdftotext >/dev/null && command -v pdfinfo >/dev/null") != 0)
      GTEST_SKIP()
          << "pdftotext and pdfinfo (poppler-utils) are missing; tools/setup installs them";
    folder.emplace("zq-qt-print");
    dir = folder->Path();
  }
  std::string Pdf() const { return dir + "/nauha.pdf"; }

  // The lines a document prints, kept here as the tape keeps them.
  std::deque<TStrings> documents;
  // Fills in the header texts and the given number of lines. A test that wants lines of its own
  // passes 0, adds them to the returned text and sets doc.Lines again.
  TStrings& Document(TPrintDialog& doc, int lines) {
    doc.Title = "Tulosta nauha";
    doc.HeaderLeft = "ZQ-Vudavu";
    doc.HeaderMiddle = "22.12.2026 klo 9.30";
    doc.PageLabel = PageLabel;
    doc.ProgressText = "Tulostetaan nauhaa...";
    // Growing a deque at its end leaves references to its elements valid, so an earlier document's
    // text stays where it is when a test makes a second one.
    TStrings& text = documents.emplace_back();
    for (int i = 0; i < lines; ++i) {
      // Marks of one and two characters, no mark, decimals and none.
      static const char* const kMarks[] = {"+ ", "= ", "  ", "1/", "V\xAF"};
      text.Add(std::string(kMarks[i % 5]) + " " + std::string(i % 7 == 0 ? 3 : 6, ' ') +
               std::to_string(i) + (i % 3 == 0 ? ".25" : ""));
    }
    doc.Lines = text;
    return text;
  }
  void PdfPrinter(QPrinter& printer) const {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(Pdf()));
    // Paper and margins are set here so that the lines per page don't hang on a default of the
    // machine.
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(20, 15, 15, 15), QPageLayout::Millimeter);
  }
  int Pages() const {
    // The text needs a name of its own: the match holds iterators into it.
    const std::string info = Output("pdfinfo '" + Pdf() + "'");
    std::smatch m;
    // Without a page count, as when there is no file, -1 makes the caller's comparison fail
    // instead of letting stoi throw.
    if (!std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))"))) return -1;
    return std::stoi(m[1]);
  }
  // The text of each page, squeezed, empty lines left out.
  std::vector<std::vector<std::string>> PageTexts(int pages) const {
    std::vector<std::vector<std::string>> out;
    for (int p = 1; p <= pages; ++p) {
      // The same number as first and last page limits the output to that page, and -layout keeps
      // the parts of a row together on one line. A count of -1 never gets here and gives an empty
      // list.
      const std::string text = Output("pdftotext -layout -f " + std::to_string(p) + " -l " +
                                      std::to_string(p) + " '" + Pdf() + "' -");
      std::vector<std::string> lines;
      for (const std::string& l : LinesOf(text)) {
        if (!Squeezed(l).empty()) lines.push_back(Squeezed(l));
      }
      out.push_back(lines);
    }
    return out;
  }
};

TEST_F(QtPrint, WholeLinesOnEveryPageWithTheHeaderOnEach) {
  struct Case {
    const char* name;
    int pagesOfLines;  // the document in full pages
    int extra;         // and this many lines more
    int pages;
  };
  const Case cases[] = {
      {"one page exactly full", 1, 0, 1},
      {"one line more", 1, 1, 2},
      {"two pages exactly full", 2, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QPrinter printer(QPrinter::HighResolution);
    PdfPrinter(printer);
    TPrintDialog probe;
    Document(probe, 1);
    // The page's capacity is measured with a one-line document, and the real one is sized from it,
    // so the cases sit exactly on the page boundary whatever the font. If 60 lines fit, the three
    // cases have 60, 61 and 120 lines.
    const int perPage = qt::LinesPerPageOn(printer, probe);
    ASSERT_GT(perPage, 30);  // a readable size on A4
    TPrintDialog doc;
    Document(doc, perPage * c.pagesOfLines + c.extra);
    ASSERT_EQ(qt::PageCountOn(printer, doc), c.pages);
    // Zero for both the first and the last page prints the whole document.
    ASSERT_TRUE(qt::PrintPages(printer, doc, 0, 0, nullptr));
    ASSERT_EQ(Pages(), c.pages);
    const auto texts = PageTexts(c.pages);
    // Counts on across the pages, so a line lost or repeated at a page break shifts every
    // comparison after it.
    int next = 0;
    for (int p = 0; p < c.pages; ++p) {
      SCOPED_TRACE(p + 1);
      ASSERT_FALSE(texts[size_t(p)].empty());
      EXPECT_EQ(texts[size_t(p)][0], "ZQ-Vudavu 22.12.2026 klo 9.30 sivu " + std::to_string(p + 1) +
                                         "/" + std::to_string(c.pages));
      // Then the page's lines, in order, none cut and none split.
      for (size_t k = 1; k < texts[size_t(p)].size(); ++k, ++next) {
        // Ends the test before a surplus line in the PDF asks for a tape line past the end.
        ASSERT_LT(next, doc.Lines.Count());
        // The tape holds Windows-1252 bytes and pdftotext writes UTF-8: the single byte AF has to
        // become C2 AF before the two can be equal.
        std::string want = Squeezed(cp1252::ToUtf8(doc.Lines.View(next)));
        EXPECT_EQ(texts[size_t(p)][k], want);
      }
    }
    // The loop above sees only lines that the PDF has; this finds those missing from its end.
    EXPECT_EQ(next, doc.Lines.Count());
    // Otherwise a later case that wrote nothing could pass on this one's file.
    fs::remove(Pdf());
  }
}

TEST_F(QtPrint, TheColumnsLineUp) {
  QPrinter printer(QPrinter::HighResolution);
  PdfPrinter(printer);
  TPrintDialog doc;
  TStrings& text = Document(doc, 0);
  for (const char* line : {"           5", "+          3.25", "=          8.25", "1/         4"})
    text.Add(line);
  doc.Lines = text;
  ASSERT_TRUE(qt::PrintPages(printer, doc, 0, 0, nullptr));
  // -layout keeps the columns: every number ends in the same column as on
  // the tape, the decimals after it.
  std::vector<std::string> rows;
  for (const std::string& l : LinesOf(Output("pdftotext -layout '" + Pdf() + "' -"))) {
    // The header has digits too, so it is told apart by its page label.
    if (l.find_first_of("0123456789") != std::string::npos && l.find("sivu") == std::string::npos)
      rows.push_back(l);
  }
  // Must stop the test on a mismatch, since rows[0] is used below.
  ASSERT_EQ(rows.size(), 4u);
  // Finds the units digit: in "=  8.25" the point is at 4, so the column is 3. "1/ 4" has no
  // point, and its last digit is also at 3; the first digit would be the one in the mark.
  auto unitsColumn = [](const std::string& row) {
    const size_t point = row.find('.');
    return point == std::string::npos ? row.find_last_of("0123456789") : point - 1;
  };
  for (const std::string& row : rows) EXPECT_EQ(unitsColumn(row), unitsColumn(rows[0])) << row;
}

TEST_F(QtPrint, ThePageRangePrintsThosePagesWithTheirNumbers) {
  QPrinter printer(QPrinter::HighResolution);
  PdfPrinter(printer);
  TPrintDialog probe;
  Document(probe, 1);
  TPrintDialog doc;
  Document(doc, qt::LinesPerPageOn(printer, probe) * 4);
  // Pages count from 1 and both ends are included, so 2 to 3 gives two pages. Their headers keep
  // the numbers and the total of the whole document.
  ASSERT_TRUE(qt::PrintPages(printer, doc, 2, 3, nullptr));
  ASSERT_EQ(Pages(), 2);
  const auto texts = PageTexts(2);
  EXPECT_EQ(texts[0][0], "ZQ-Vudavu 22.12.2026 klo 9.30 sivu 2/4");
  EXPECT_EQ(texts[1][0], "ZQ-Vudavu 22.12.2026 klo 9.30 sivu 3/4");
  // A range past the end is cut to the document.
  fs::remove(Pdf());
  // Of pages 4 to 9 only page 4 exists.
  ASSERT_TRUE(qt::PrintPages(printer, doc, 4, 9, nullptr));
  EXPECT_EQ(Pages(), 1);
}

TEST_F(QtPrint, AnEmptyTapePrintsOnePageWithItsHeader) {
  QPrinter printer(QPrinter::HighResolution);
  PdfPrinter(printer);
  TPrintDialog doc;
  Document(doc, 0);
  ASSERT_TRUE(qt::PrintPages(printer, doc, 0, 0, nullptr));
  ASSERT_EQ(Pages(), 1);
  // Comparing the whole page also shows that nothing is printed below the header.
  EXPECT_EQ(PageTexts(1)[0], std::vector<std::string>{"ZQ-Vudavu 22.12.2026 klo 9.30 sivu 1/1"});
}

TEST_F(QtPrint, ALineTooLongForThePageIsPrintedWholeInASmallerFont) {
  QPrinter printer(QPrinter::HighResolution);
  PdfPrinter(printer);
  TPrintDialog doc;
  TStrings& text = Document(doc, 0);
  // 153 characters, with a last digit unlike the rest so that a cut at the end can't go unnoticed.
  const std::string longLine = "+ " + std::string(150, '7') + "9";
  text.Add(longLine);
  doc.Lines = text;
  ASSERT_TRUE(qt::PrintPages(printer, doc, 0, 0, nullptr));
  const auto texts = PageTexts(1);
  // The header and one line; a wrapped line would make more.
  ASSERT_EQ(texts[0].size(), 2u);
  EXPECT_EQ(texts[0][1], longLine);
}

TEST_F(QtPrint, AFileThatCannotBeMadeRaisesTheCreateError) {
  QPrinter printer(QPrinter::HighResolution);
  PdfPrinter(printer);
  // The folder "none" doesn't exist, so no file can be created in it.
  printer.setOutputFileName(QString::fromStdString(dir + "/none/nauha.pdf"));
  TPrintDialog doc;
  Document(doc, 3);
  try {
    qt::PrintPages(printer, doc, 0, 0, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + dir + "/none/nauha.pdf");
  }
  // The print must not make the missing folder either.
  EXPECT_FALSE(fs::exists(dir + "/none"));
}

// A print killed while writing leaves its new file under the name; the next
// print of that name removes it once that process is gone.
TEST_F(QtPrint, WhatAKilledPrintLeftIsSweptByTheNextOfItsName) {
  // Yields a process number that was real but is no longer running. The child leaves by _exit so
  // that it doesn't flush or tear down its copy of the test program, and waitpid reaps it, since a
  // zombie would still count as existing.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string left = Pdf() + ".new-" + std::to_string(gone);
  // The name with this process's own number, which must not remain after a print that succeeds.
  const std::string mine = Pdf() + ".new-" + std::to_string(getpid());
  // Has the same dead process number but belongs to another document, so the sweep has to leave it
  // alone.
  const std::string other = dir + "/muu.pdf.new-" + std::to_string(gone);
  for (const std::string& f : {left, other}) std::ofstream(f) << "%PDF-1.4 half";
  QPrinter printer(QPrinter::HighResolution);
  PdfPrinter(printer);
  TPrintDialog doc;
  Document(doc, 3);
  ASSERT_TRUE(qt::PrintPages(printer, doc, 0, 0, nullptr));
  EXPECT_EQ(Pages(), 1);
  EXPECT_FALSE(fs::exists(left));
  EXPECT_FALSE(fs::exists(mine));
  EXPECT_TRUE(fs::exists(other));
}

TEST_F(QtPrint, ALongTapeShowsItsProgressAndCancelsWithoutAFile) {
  QPrinter printer(QPrinter::HighResolution);
  PdfPrinter(printer);
  TPrintDialog doc;
  Document(doc, 300000);  // some 4,500 pages: long enough to show the progress
  std::string label;
  WhenOpen(
      &polls,
      []() -> QWidget* {
        for (QWidget* w : QApplication::topLevelWidgets()) {
          auto* p = qobject_cast<QProgressDialog*>(w);
          // The dialog object can exist before it is shown, so only a visible one counts as open.
          if (p && p->isVisible()) return p;
        }
        return nullptr;
      },
      [&](QWidget* w) {
        auto* p = static_cast<QProgressDialog*>(w);
        label = p->labelText().toStdString();
        p->cancel();
      });
  EXPECT_FALSE(qt::PrintPages(printer, doc, 0, 0, nullptr));
  EXPECT_EQ(label, "Tulostetaan nauhaa...");
  // Neither the PDF nor its new file is left behind.
  EXPECT_TRUE(fs::is_empty(dir));
  // The printer keeps the name it was given.
  EXPECT_EQ(printer.outputFileName().toStdString(), Pdf());
}

}  // namespace
}  // namespace zq::test

namespace zq::test {
namespace {

// HOME and the desktop's own folders for one test, put back after it.
class ScopedHome {
 public:
  // Saves both variables before changing either. The configuration folder moves as well, because
  // Qt reads the desktop's folder settings from there and the real user's could name another
  // documents folder.
  explicit ScopedHome(const std::string& home) {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
      const char* v = getenv(name);
      // The value is copied, as setenv may invalidate getenv's pointer; nullopt keeps an unset
      // variable distinct from an empty one.
      saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    }
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  }
  ~ScopedHome() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name, value->c_str(), 1);
      else
        unsetenv(name);
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(QtPrint, TheDocumentsFolderOrElseTheHome) {
  const std::string home = dir + "/home";
  fs::create_directories(home);
  ScopedHome scoped(home);
  // The new home has no Documents folder yet, so the home itself is the answer; once the folder
  // exists, it is preferred.
  EXPECT_EQ(qt::DocumentsFolder(), home);
  fs::create_directory(home + "/Documents");
  EXPECT_EQ(qt::DocumentsFolder(), home + "/Documents");
}

// What the print dialog offered and how it was answered.
struct PrintAnswer {
  bool selection = false;  // "Valinta" instead of "Kaikki"
  std::string all, part;   // their captions
  // While found is false, the other fields hold only their defaults and say nothing about the
  // dialog.
  bool allChecked = false, partEnabled = false, found = false;
};

// Runs the print dialog and answers it from inside its own event loop. The callback fills in the
// result by reference, before RunPrintDialog returns.
PrintAnswer AnswerPrintDialog(QObject* polls, bool selection, TPrintDialog& doc) {
  PrintAnswer a;
  WhenOpen(
      polls, [] { return qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()); },
      [&](QWidget* w) {
        auto* all = w->findChild<QRadioButton*>(QStringLiteral("printAll"));
        auto* part = w->findChild<QRadioButton*>(QStringLiteral("printSelection"));
        a.found = all && part;
        if (a.found) {
          a.all = qt::FromQString(all->text());
          a.part = qt::FromQString(part->text());
          a.allChecked = all->isChecked();
          a.partEnabled = part->isEnabled() && part->isVisibleTo(w);
          // A click acts as the user's would: it does nothing on a disabled button.
          if (selection) part->click();
        }
        // Accepted even when a button wasn't found, so that the call returns and the caller can
        // report it.
        static_cast<QDialog*>(w)->accept();
      });
  EXPECT_TRUE(qt::RunPrintDialog(doc, nullptr));
  return a;
}

TEST_F(QtPrint, ThePrintDialogPrintsEveryLineUnlessTheSelectionIsChosen) {
  if (!QPrinterInfo::availablePrinterNames().isEmpty())
    GTEST_SKIP() << "a printer is installed: the dialog would print to it";
  for (const bool selection : {false, true}) {
    SCOPED_TRACE(selection ? "Valinta" : "Kaikki");
    TPrintDialog doc;
    Document(doc, 6);
    doc.FileName = Pdf();
    // Counted from 0: of the six lines, the selection prints the last two, 4 and 5.
    doc.SelectionStart = 4;
    const PrintAnswer a = AnswerPrintDialog(&polls, selection, doc);
    ASSERT_TRUE(a.found);
    EXPECT_EQ(a.all, "Kaikki");
    EXPECT_EQ(a.part, "Valinta");
    EXPECT_TRUE(a.allChecked);
    EXPECT_TRUE(a.partEnabled);
    const std::vector<std::vector<std::string>> pages = PageTexts(Pages());
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<std::string> all = {"+ 0.25", "= 1", "2", "1/ 3.25", "V\xC2\xAF 4", "+ 5"};
    // Drops the header, which is the page's first line.
    const std::vector<std::string> lines(pages[0].begin() + 1, pages[0].end());
    EXPECT_EQ(lines, selection ? std::vector<std::string>(all.begin() + 4, all.end()) : all);
    fs::remove(Pdf());
  }
  // Nothing selected: nothing to choose but every line.
  TPrintDialog doc;
  Document(doc, 3);
  doc.FileName = Pdf();
  const PrintAnswer a = AnswerPrintDialog(&polls, false, doc);
  EXPECT_TRUE(a.allChecked);
  EXPECT_FALSE(a.partEnabled);
  EXPECT_EQ(Pages(), 1);
}

TEST_F(QtPrint, TheSaveDialogsCheckBoxIsOffAndCanBeTickedWhereEnabled) {
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "a line selected" : "none");
    TSaveDialog d;
    d.Types = {
        {"Teksti", "txt"}, {"CSV (pilkku, piste)", "csv"}, {"CSV (puolipiste, pilkku)", "csv"}};
    d.TypeIndex = 1;
    d.FileName = dir + "/nauha.csv";
    d.OptionCaption = "Vain valitusta rivist\xE4 alkaen";
    d.OptionEnabled = enabled;
    // Each starts at the value that would fail or mislead least: a box that isn't found leaves
    // found false and checked true, and both are tested for the opposite.
    bool found = false, checked = true, canTick = false;
    WhenOpen(
        &polls, [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); },
        [&](QWidget* w) {
          for (auto* box : w->findChildren<QCheckBox*>()) {
            if (box->text() != QString::fromUtf8("Vain valitusta rivist\u00E4 alkaen")) continue;
            found = box->isVisibleTo(w);
            checked = box->isChecked();
            canTick = box->isEnabled();
            // Its state is read first. The click ticks an enabled box and leaves a disabled one
            // alone, so OptionChecked must end up equal to enabled.
            box->click();
          }
          // The semicolon CSV, the last type: the name keeps its extension.
          auto* types = w->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
          ASSERT_NE(types, nullptr);
          QTest::keyClick(types, Qt::Key_Down);
          // QFileDialog's accept is protected; through QDialog it can be called, and being virtual
          // it still runs the file dialog's own.
          static_cast<QDialog*>(w)->accept();
        });
    ASSERT_TRUE(qt::RunSaveDialog(d, nullptr));
    EXPECT_TRUE(found);
    EXPECT_FALSE(checked);
    EXPECT_EQ(canTick, enabled);
    EXPECT_EQ(d.OptionChecked, enabled);
    EXPECT_EQ(d.TypeIndex, 2);
    EXPECT_EQ(d.FileName, dir + "/nauha.csv");
  }
}

TEST_F(QtPrint, TheSaveDialogOffersTheNameAndItsExtensionFollowsTheType) {
  TSaveDialog d;
  d.Title = "Tallenna nauha";
  d.Types = {{"Teksti", "txt"}, {"CSV", "csv"}};
  d.FileName = dir + "/nauha-2026-12-22.txt";
  std::string offered, title;
  WhenOpen(
      &polls, [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); },
      [&](QWidget* w) {
        auto* f = static_cast<QFileDialog*>(w);
        title = f->windowTitle().toStdString();
        // Read before the type changes, since that changes the extension.
        offered = f->selectedFiles().value(0).toStdString();
        // The user picks the CSV type from the dialog's list of types.
        auto* types = f->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        QTest::keyClick(types, Qt::Key_Down);
        static_cast<QDialog*>(f)->accept();  // as the Save button does
      });
  ASSERT_TRUE(qt::RunSaveDialog(d, nullptr));
  EXPECT_EQ(title, "Tallenna nauha");
  EXPECT_EQ(offered, dir + "/nauha-2026-12-22.txt");
  EXPECT_EQ(d.FileName, dir + "/nauha-2026-12-22.csv");
  EXPECT_EQ(d.TypeIndex, 1);
}

TEST_F(QtPrint, ACancelledSaveDialogKeepsTheName) {
  TSaveDialog d;
  d.Types = {{"Teksti", "txt"}};
  d.FileName = dir + "/nauha.txt";
  WhenOpen(
      &polls, [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); },
      [](QWidget* w) { static_cast<QFileDialog*>(w)->reject(); });
  EXPECT_FALSE(qt::RunSaveDialog(d, nullptr));
  EXPECT_EQ(d.FileName, dir + "/nauha.txt");
}

}  // namespace
}  // namespace zq::test

// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Printing a 1,000,000-line tape: laying it out on A4 with the printer's
// font metrics (the longest line measured, the lines a page, the pages),
// and drawing pages into a PDF file, per page. Qt's offscreen platform
// unless QT_QPA_PLATFORM names another.
#include <benchmark/benchmark.h>

#include <QPrinter>
#include <string>

#include "calc/TapeExport.h"
#include "platform/qt/QtPrint.h"
#include "tests/support/TempFolder.h"

namespace zq {
namespace {

constexpr int kLongTape = 1000000;

const TStrings& LongTape() {
  static const TStrings tape = [] {
    TStrings t;
    for (int i = 0; i < kLongTape; ++i) {
      const std::string number = std::to_string(i % 100000) + (i % 3 == 0 ? ".25" : "");
      t.Add((i % 2 ? "+ " : "= ") + std::string(10 - number.size(), ' ') + number);
    }
    return t;
  }();
  return tape;
}

void LongDocument(TPrintDialog& doc) {
  doc.HeaderLeft = "ZQ-Vudavu";
  doc.HeaderMiddle = "22.12.2026 klo 9.30";
  doc.PageLabel = PageLabel;
  doc.Lines = LongTape();
}

void PdfPrinter(QPrinter& printer, const std::string& path) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(path));
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageMargins(QMarginsF(20, 15, 15, 15), QPageLayout::Millimeter);
}

void BM_QtLayoutMillionLines(benchmark::State& state) {
  test::TempFolder folder("zq-bench");
  QPrinter printer(QPrinter::HighResolution);
  PdfPrinter(printer, folder.Path() + "/nauha.pdf");
  TPrintDialog doc;
  LongDocument(doc);
  int pages = 0;
  for (auto _ : state) pages = qt::PageCountOn(printer, doc);
  state.counters["pages"] = pages;
  state.SetItemsProcessed(state.iterations() * kLongTape);
}

// The first `pages` pages of the million-line tape into a PDF file.
void BM_QtPrintPages(benchmark::State& state) {
  test::TempFolder folder("zq-bench");
  QPrinter printer(QPrinter::HighResolution);
  PdfPrinter(printer, folder.Path() + "/nauha.pdf");
  TPrintDialog doc;
  LongDocument(doc);
  const int pages = static_cast<int>(state.range(0));
  for (auto _ : state) qt::PrintPages(printer, doc, 1, pages, nullptr);
  // The same counter as the layout's: Google Benchmark's CSV wants one set.
  state.counters["pages"] = pages;
  state.SetItemsProcessed(state.iterations() * pages);
}

BENCHMARK(BM_QtLayoutMillionLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtPrintPages)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zq

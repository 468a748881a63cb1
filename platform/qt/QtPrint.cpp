// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/qt/QtPrint.h"

#include <unistd.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QRadioButton>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/PrintLayout.h"
#include "platform/qt/QtPeers.h"
#include "platform/qt/QtText.h"

namespace zq::qt {

namespace {

// Prints a document's text lines to a printer or a PDF file, and runs the dialogs that choose
// where a print or a saved file goes. RunPrintDialog sets up the printer, lets the user alter it
// and hands it to PrintPages, which draws page after page. Font and line sizes depend on the
// printer's current settings, so they are measured anew for each page count and each print, and
// one set of metrics serves a whole print, keeping page breaks and drawing in step.
struct PageMetrics {
  QFont font;
  double width = 0;
  double lineHeight = 1;
  double ascent = 0;
  double headerHeight = 0;
  int linesPerPage = 1;
};

PageMetrics Measure(QPrinter& printer, const TPrintDialog& doc) {
  PageMetrics m;
  const QRectF page = printer.pageRect(QPrinter::DevicePixel);
  m.width = page.width();
  m.font = FontFor(doc.Font);
  const double points = doc.PointSize > 0 ? doc.PointSize : 10;
  m.font.setPointSizeF(points);
  // The longest line must fit across the page: the fixed-pitch font is made
  // smaller rather than a line cut at the margin.
  size_t longest = 0;
  for (int i = 0; i < doc.Lines.Count(); ++i) longest = std::max(longest, doc.Lines.View(i).size());
  const double advance = QFontMetricsF(m.font, &printer).horizontalAdvance(QLatin1Char('0'));
  // One character's advance stands for all, as the pitch is fixed. For example, 100 characters of
  // 12 units need 1200; on a page 900 wide, 10 points become 10 * 900 / 1200 * 0.98 = 7.35. The 2
  // percent spare takes up rounding in the glyph widths, and the size never goes below 4 points.
  if (longest > 0 && advance * double(longest) > m.width)
    m.font.setPointSizeF(std::max(4.0, points * m.width / (advance * double(longest)) * 0.98));
  // Measured again, since the font may just have shrunk.
  const QFontMetricsF fm(m.font, &printer);
  m.lineHeight = std::max(1.0, fm.lineSpacing());
  m.ascent = fm.ascent();
  // The header line, and a gap of one line under it with the rule in it.
  m.headerHeight = 2 * m.lineHeight;
  m.linesPerPage = TPageLayout::LinesPerPage(page.height() - m.headerHeight, m.lineHeight);
  return m;
}

// Draws one page, counted from 1, with coordinates starting at the top left of the printable area.
// The caller has already started the page.
void DrawPage(QPainter& p, QPrinter& printer, const PageMetrics& m, const TPrintDialog& doc,
              const TPageLayout& layout, int page) {
  p.setFont(m.font);
  const QRectF head(0, 0, m.width, m.lineHeight);
  const std::string label = doc.PageLabel ? doc.PageLabel(page, layout.PageCount()) : "";
  p.drawText(head, Qt::AlignLeft | Qt::AlignTop, ToQString(doc.HeaderLeft));
  p.drawText(head, Qt::AlignHCenter | Qt::AlignTop, ToQString(doc.HeaderMiddle));
  p.drawText(head, Qt::AlignRight | Qt::AlignTop, ToQString(label));
  QPen pen(Qt::black);
  // The width follows the resolution, so the rule looks equally thick everywhere: 4 units at 600
  // dpi, 8 at 1200.
  pen.setWidthF(std::max(1.0, printer.resolution() / 150.0));
  p.setPen(pen);
  const double rule = m.lineHeight * 1.4;
  p.drawLine(QPointF(0, rule), QPointF(m.width, rule));
  // Text drawn at a point sits on its baseline, hence the ascent: with a line height of 50 and an
  // ascent of 40, the first baseline is at 140.
  double y = m.headerHeight + m.ascent;
  const int first = layout.FirstLine(page);
  for (int i = first; i < first + layout.LineCount(page); ++i, y += m.lineHeight)
    p.drawText(QPointF(0, y), ToQString(doc.Lines.View(i)));
}

// File names travel through the program as bytes in the file system's encoding; this and PathOf
// convert at the border to Qt.
std::string Bytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString PathOf(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}

}  // namespace

int LinesPerPageOn(QPrinter& printer, const TPrintDialog& doc) {
  return Measure(printer, doc).linesPerPage;
}

int PageCountOn(QPrinter& printer, const TPrintDialog& doc) {
  return TPageLayout(doc.Lines.Count(), Measure(printer, doc).linesPerPage).PageCount();
}

// Returns false if the user cancelled and throws if printing failed. Pages count from 1, and a
// `to` below 1 means up to the last page.
bool PrintPages(QPrinter& printer, const TPrintDialog& doc, int from, int to, QWidget* parent) {
  const PageMetrics m = Measure(printer, doc);
  const TPageLayout layout(doc.Lines.Count(), m.linesPerPage);
  const int pages = layout.PageCount();
  from = std::clamp(from, 1, pages);
  // With 5 pages, 0 to 0 gives 1 to 5, 4 to 9 gives 4 to 5, and 4 to 2 gives page 4 alone. Both
  // clamps need at least one page.
  to = to < 1 ? pages : std::clamp(to, from, pages);

  // A cancelled or failed PDF never leaves half a file under its name.
  const QString target =
      printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
  // The temporary file lies in the target's own directory, so that the final rename stays within
  // one file system.
  const QString temp =
      target.isEmpty() ? QString() : target + QStringLiteral(".new-%1").arg(getpid());
  if (!temp.isEmpty()) {
    // What a killed print of this name left behind goes first.
    files::RemoveStaleNewFiles(Bytes(target));
    printer.setOutputFileName(temp);
  }
  // Gives the caller's printer its real file name back on every way out, exceptions included.
  struct Name {
    QPrinter& printer;
    const QString& target;
    ~Name() {
      if (!target.isEmpty()) printer.setOutputFileName(target);
    }
  } restore{printer, target};

  QPainter painter;
  if (!painter.begin(&printer)) {
    if (!temp.isEmpty()) QFile::remove(temp);
    throw EFCreateError(target.isEmpty() ? FromQString(printer.printerName()) : Bytes(target));
  }
  QProgressDialog progress(parent);
  progress.setWindowTitle(ToQString(doc.Title));
  progress.setLabelText(ToQString(doc.ProgressText));
  progress.setRange(0, to - from + 1);
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setMinimumDuration(400);
  // With auto reset, the value for the last page would reset the dialog and clear a cancel before
  // wasCanceled() is asked.
  progress.setAutoReset(false);
  progress.setValue(0);
  bool cancelled = false, failed = false;
  for (int page = from; page <= to; ++page) {
    // begin() has already opened the first page, so only the later ones need newPage().
    if (page > from && !printer.newPage()) {
      failed = true;
      break;
    }
    DrawPage(painter, printer, m, doc, layout, page);
    // In a modal dialog this also processes events, which is how a click on Cancel gets through.
    progress.setValue(page - from + 1);
    if (progress.wasCanceled()) {
      cancelled = true;
      break;
    }
  }
  if (cancelled) printer.abort();
  // end() stands first in the condition so that it runs in every case. Its result counts only
  // without a cancel, since an aborted job is no failure.
  failed = !painter.end() && !cancelled ? true : failed;
  progress.reset();
  if (temp.isEmpty()) {
    if (failed) throw EFault("Printing failed");
    return !cancelled;
  }
  if (cancelled || failed) {
    QFile::remove(temp);
    if (failed) throw EFCreateError(Bytes(target));
    return false;
  }
  // Only now, with the painter ended, is the file complete; the rename replaces an older file of
  // that name in one step.
  if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) !=
      0) {
    QFile::remove(temp);
    throw EFCreateError(Bytes(target));
  }
  return true;
}

bool RunPrintDialog(TPrintDialog& doc, QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  // The job's name, and the file the dialog offers once the user picks
  // printing to a file: the PDF's name without its extension.
  printer.setDocName(QFileInfo(PathOf(doc.FileName)).completeBaseName());
  printer.setPageMargins(QMarginsF(20, 15, 15, 15), QPageLayout::Millimeter);
  // Without a printer the dialog still prints: to a PDF file of our naming.
  if (QPrinterInfo::availablePrinterNames().isEmpty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(PathOf(doc.FileName));
  }
  QPrintDialog dialog(&printer, parent);
  dialog.setWindowTitle(ToQString(doc.Title));
  dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                    QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintSelection);
  // This count holds for the settings before the dialog; PrintPages counts again and clamps the
  // range to what the user chose.
  dialog.setMinMax(1, PageCountOn(printer, doc));
  // Every line unless the user asks for less. The two ranges speak the
  // program's language; Qt names their buttons printAll and printSelection.
  printer.setPrintRange(QPrinter::AllPages);
  if (auto* all = dialog.findChild<QRadioButton*>(QStringLiteral("printAll")))
    all->setText(QStringLiteral("Kaikki"));
  if (auto* part = dialog.findChild<QRadioButton*>(QStringLiteral("printSelection"))) {
    part->setText(QStringLiteral("Valinta"));
    part->setEnabled(doc.SelectionStart >= 0);
  }
  // The pages to print are in the options, which the dialog keeps folded.
  if (auto* box = dialog.findChild<QDialogButtonBox*>()) {
    for (QAbstractButton* b : box->buttons())
      if (box->buttonRole(b) == QDialogButtonBox::ResetRole) b->click();
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  // Must come before PrintPages, which measures and paginates the lines doc then holds.
  if (printer.printRange() == QPrinter::Selection && doc.SelectionStart >= 0) doc.KeepSelection();
  // Zeros stand for all pages, and also serve a selection.
  int from = 0, to = 0;
  if (printer.printRange() == QPrinter::PageRange) {
    from = printer.fromPage();
    to = printer.toPage();
  }
  return PrintPages(printer, doc, from, to, parent);
}

// Writes the choices back into d only when the user accepts; after a cancel d is unchanged.
bool RunSaveDialog(TSaveDialog& d, QWidget* parent) {
  QFileDialog dialog(parent, ToQString(d.Title));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  QStringList filters, suffixes;
  for (const TFileType& t : d.Types) {
    suffixes << ToQString(t.Extension);
    filters << ToQString(t.Description) + QStringLiteral(" (*.") + suffixes.back() +
                   QLatin1Char(')');
  }
  // -1 means no types are offered; otherwise an index out of range is brought to the nearest type.
  int index = filters.isEmpty() ? -1 : std::clamp(d.TypeIndex, 0, int(filters.size()) - 1);
  if (index >= 0) {
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters[index]);
    // A name typed without an extension gets the chosen type's.
    dialog.setDefaultSuffix(suffixes[index]);
  }
  QCheckBox* option = nullptr;
  if (!d.OptionCaption.empty()) {
    // Only Qt's own dialog takes a widget of ours.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // If the layout is no grid, the option is left out and d.OptionChecked keeps its value.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
      option = new QCheckBox(ToQString(d.OptionCaption), &dialog);
      option->setEnabled(d.OptionEnabled);
      option->setChecked(d.OptionEnabled && d.OptionChecked);
      grid->addWidget(option, grid->rowCount(), 0, 1, grid->columnCount());
    }
  }
  const QFileInfo proposed(PathOf(d.FileName));
  dialog.setDirectory(proposed.absolutePath());
  dialog.selectFile(proposed.fileName());
  // Choosing another type changes the extension of the name offered.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
    const int now = int(filters.indexOf(filter));
    if (now < 0 || now == index) return;
    const QStringList files = dialog.selectedFiles();
    if (files.size() == 1) {
      const QFileInfo f(files.front());
      // Going from txt to pdf, "a.b.txt" becomes "a.b.pdf", while "notes.old" stays, its extension
      // not being the former type's.
      if (f.suffix().compare(suffixes[index], Qt::CaseInsensitive) == 0)
        dialog.selectFile(f.completeBaseName() + QLatin1Char('.') + suffixes[now]);
    }
    // The lambda shares this variable with the function, which stores it in d.TypeIndex after the
    // dialog closes.
    index = now;
    dialog.setDefaultSuffix(suffixes[now]);
  });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  d.FileName = Bytes(dialog.selectedFiles().front());
  if (index >= 0) d.TypeIndex = index;
  // A disabled option counts as not chosen.
  if (option) d.OptionChecked = option->isEnabled() && option->isChecked();
  return true;
}

// Falls back to the home directory when the documents folder is not set or does not exist.
std::string DocumentsFolder() {
  QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (docs.isEmpty() || !QFileInfo(docs).isDir()) docs = QDir::homePath();
  return Bytes(docs);
}

}  // namespace zq::qt

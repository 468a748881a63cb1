// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The save dialog, the print dialog and printing itself, for the Qt backend.
#include <string>

#include "platform/Dialogs.h"

class QPrinter;
class QWidget;

namespace zq::qt {

// How many lines fit on a page, and how many pages the document makes, on
// the printer's page as it is set up.
int LinesPerPageOn(QPrinter& printer, const TPrintDialog& doc);
int PageCountOn(QPrinter& printer, const TPrintDialog& doc);
// Prints pages from..to (from 1; 0 for the first or the last) with the
// printer as it is set up; a progress dialog over parent shows once it
// takes a while. A PDF file is written under a new name and takes its own
// name only when whole. False when the user cancelled; a file that cannot
// be written raises EFCreateError.
bool PrintPages(QPrinter& printer, const TPrintDialog& doc, int from, int to, QWidget* parent);

bool RunPrintDialog(TPrintDialog& doc, QWidget* parent);
bool RunSaveDialog(TSaveDialog& dialog, QWidget* parent);
std::string DocumentsFolder();

}  // namespace zq::qt

// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The desktop's save and print dialogs. Modal, as the message boxes are:
// the backend shows them and returns when they are answered (the headless
// backend answers from its script). Captions are 1252 text; file names are
// file-system bytes.
#include <functional>
#include <string>
#include <vector>

#include "platform/Components.h"
#include "platform/Strings.h"

namespace zq {

struct TFileType {
  std::string Description;  // "Teksti"
  std::string Extension;    // "txt", without the dot
};

class TSaveDialog {
 public:
  std::string Title;
  std::vector<TFileType> Types;
  int TypeIndex = 0;     // in: the type offered first; out: the type chosen
  std::string FileName;  // in: the proposed path; out: the path chosen
  // A check box under the name when OptionCaption is not empty. In: whether
  // it can be ticked and is; out: whether it was ticked.
  std::string OptionCaption;
  bool OptionEnabled = true;
  bool OptionChecked = false;
  // False when the user cancelled. A name typed without an extension gets
  // the chosen type's.
  bool Execute();
};

// Text lines printed with a header on every page: whole lines only, page
// breaks between lines, in one fixed-pitch font so that columns line up.
class TPrintDialog {
 public:
  std::string Title;  // the dialog's caption and the print job's name
  // The lines to print, not copied: the dialog is modal, so they do not
  // change while it runs and prints.
  TStringsView Lines;
  TFont Font;  // its name; printed at PointSize
  int PointSize = 10;
  std::string HeaderLeft, HeaderMiddle;
  // The header's right part for page page of pages (from 1).
  std::function<std::string(int page, int pages)> PageLabel;
  std::string ProgressText;  // shown while a long document prints
  // The PDF file offered where no printer is installed.
  std::string FileName;
  // The lines from this one on are a selection the dialog offers to print
  // instead of all of them; -1: nothing is selected. All are offered first.
  int SelectionStart = -1;
  // Asks for the printer and the pages, then prints them. False when the
  // user cancelled the dialog or the printing.
  bool Execute();
  // For the backends: the selection was chosen, Lines become those lines.
  void KeepSelection();
};

}  // namespace zq

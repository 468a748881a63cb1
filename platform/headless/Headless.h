// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The headless backend: no display, state only. Tests and the key-script
// runner script its answers and read what it recorded.
//
// What it realises:
// - screen size and work area, local time of day and executable path: settable
// - message boxes and the information dialog: answered from a queue (OK
//   when it is empty), every box recorded, a hook called as each opens
// - clipboard: an in-memory text; can be made to fail
// - notification icon: every call recorded; the area can be made missing
// - popup menu: every opening recorded; a hook may click an item
// - save and print dialogs: answered from the same queue as the boxes,
//   recorded with what they were given; the save dialog keeps its proposed
//   name unless saveAs names another; the type, the check box and the
//   selection are chosen from a queue of their own; nothing is printed
// - line editor: answered from a queue of its own (cancelled when empty)
// - documents folder: settable; the executable's folder when not set
// - message loop: returns at once (the caller drives the events)
// - the width a text needs in a control: the layer's fixed-pitch estimate
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Forms.h"

namespace zq {

class HeadlessBackend : public TBackend {
 public:
  struct Box {
    std::string caption;
    std::string text;
    int flags = 0;
    int answer = 0;
    bool information = false;
  };
  struct IconCall {
    uint32_t message = 0;
    NOTIFYICONDATA data;
  };
  struct DialogCall {
    bool print = false;    // else the save dialog
    std::string fileName;  // as the dialog was answered
    int answer = 0;
    int typeIndex = 0;               // save: the type chosen
    std::vector<std::string> types;  // save: the descriptions offered
    std::string option;              // save: the check box's caption
    bool optionEnabled = false;      // save: as offered
    bool optionChecked = false;      // save: as answered
    int selectionStart = -1;         // print: as offered
    std::vector<std::string> lines;  // print: the lines printed
    std::string header;              // print: left, middle and the first page's label, by " | "
  };
  // How the user answers a dialog besides OK or Cancel.
  struct DialogChoice {
    int typeIndex = -1;      // save: the type chosen; -1: the one offered
    bool option = false;     // save: ticks the check box, where it can be ticked
    bool selection = false;  // print: the selection instead of every line
  };
  struct PopupCall {
    TPopupMenu* menu = nullptr;
    int x = 0, y = 0;
  };

  int screenWidth = 1920;
  int screenHeight = 1080;
  // Empty: the whole screen.
  TRect workArea;
  std::deque<int> answers;  // IDOK / IDCANCEL for the next boxes
  std::vector<Box> boxes;
  std::function<void(const Box&)> onBox;
  std::string clipboard;
  bool clipboardFails = false;
  bool notificationArea = true;
  std::vector<IconCall> iconCalls;
  std::vector<PopupCall> popups;
  std::function<void(TPopupMenu&, int x, int y)> onPopup;
  std::vector<DialogCall> dialogs;
  std::function<void(const DialogCall&)> onDialog;
  std::string saveAs;                // the save dialog's answer, when not its proposal
  std::deque<DialogChoice> choices;  // one for each save or print dialog; none: as offered
  std::string documentsFolder;
  // The line editor's answers: a text applies, none cancels; every opening
  // recorded with the line and the text it was given.
  struct EditCall {
    int line = 0;
    std::string text;
    bool applied = false;
    std::string answer;
  };
  std::deque<std::vector<std::string>> editAnswers;  // empty vector: cancel
  std::vector<EditCall> edits;
  std::function<void(const EditCall&)> onEdit;
  int bringToFrontCount = 0;
  bool clockSet = false;
  TSystemTime clock;

  void SetClock(int h, int m, int s, int hundredths);

  int ScreenWidth() override { return screenWidth; }
  int ScreenHeight() override { return screenHeight; }
  TRect WorkArea() override;
  int MessageBox(const std::string& text, const std::string& caption, int flags) override;
  // Takes the focus as soon as it is recorded.
  void InfoDialog(const std::string& caption, const std::string& text,
                  const std::function<void()>& focused) override;
  std::string ClipboardText() override;
  void SetClipboardText(const std::string& text) override;
  bool NotifyIcon(uint32_t message, const NOTIFYICONDATA& data) override;
  void LocalTime(TSystemTime& t) override;
  void Popup(TPopupMenu& menu, int x, int y) override;
  void FormCreated(TForm&) override {}
  void FormDestroyed(TForm&) override {}
  void Run(TApplication& app) override;
  void BringToFront(TForm&) override { ++bringToFrontCount; }
  bool SaveDialog(TSaveDialog& dialog) override;
  bool PrintDialog(TPrintDialog& dialog) override;
  std::string DocumentsFolder() override;
  bool EditLine(TListBox& list, int line, std::string& text) override;
  void ShowProgress(const std::string&, int percent) override { progress.push_back(percent); }
  std::vector<int> progress;  // every progress told, -1 for its end
};

}  // namespace zq

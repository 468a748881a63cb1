// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/headless/Headless.h"

#include "platform/Errors.h"
#include "platform/Files.h"

namespace zq {

// Plays the user and the desktop from memory: dialogs take their answers from queues, and each
// opening is recorded before its hook runs, so a hook finds its own record last in the list. Once
// set, the clock stands still and replaces the system time; 25 hundredths are stored as 250
// milliseconds.
void HeadlessBackend::SetClock(int h, int m, int s, int hundredths) {
  clockSet = true;
  clock.wHour = static_cast<uint16_t>(h);
  clock.wMinute = static_cast<uint16_t>(m);
  clock.wSecond = static_cast<uint16_t>(s);
  clock.wMilliseconds = static_cast<uint16_t>(hundredths * 10);
}

namespace {

// Boxes and the save and print dialogs share this queue, so answers must be queued in the order in
// which these open.
int NextAnswer(std::deque<int>& answers) {
  if (answers.empty()) return IDOK;
  const int a = answers.front();
  answers.pop_front();
  return a;
}

// With nothing queued, the default choice keeps the offered type, leaves the check box alone and
// prints every line.
HeadlessBackend::DialogChoice NextChoice(std::deque<HeadlessBackend::DialogChoice>& choices) {
  if (choices.empty()) return {};
  const HeadlessBackend::DialogChoice c = choices.front();
  choices.pop_front();
  return c;
}

}  // namespace

int HeadlessBackend::MessageBox(const std::string& text, const std::string& caption, int flags) {
  // Taken whatever the buttons are, so an OK-only box uses up an entry too. The low four bits of
  // flags tell the buttons: 33 (MB_OKCANCEL with MB_ICONQUESTION) gives 1, and the queued answer
  // stands.
  int answer = NextAnswer(answers);
  // A box with one OK button answers OK however it is closed.
  if ((flags & 0xF) == MB_OK) answer = IDOK;
  Box box{caption, text, flags, answer, false};
  boxes.push_back(box);
  // The hook gets the local copy, which stays valid if the hook opens more boxes and the vector
  // grows.
  if (onBox) onBox(box);
  return answer;
}

void HeadlessBackend::InfoDialog(const std::string& caption, const std::string& text,
                                 const std::function<void()>& focused) {
  // The entry is dropped unread, which keeps later answers in step; the record says IDOK
  // regardless.
  if (!answers.empty()) answers.pop_front();
  Box box{caption, text, MB_OK | MB_ICONASTERISK, IDOK, true};
  boxes.push_back(box);
  if (onBox) onBox(box);
  if (focused) focused();
}

std::string HeadlessBackend::ClipboardText() {
  if (clipboardFails) throw EClipboardError();
  return clipboard;
}

void HeadlessBackend::SetClipboardText(const std::string& text) {
  if (clipboardFails) throw EClipboardError();
  clipboard = text;
}

bool HeadlessBackend::NotifyIcon(uint32_t message, const NOTIFYICONDATA& data) {
  // Recorded even when the area is missing and the call answers false.
  iconCalls.push_back({message, data});
  return notificationArea;
}

void HeadlessBackend::LocalTime(TSystemTime& t) {
  if (clockSet)
    t = clock;
  else
    SystemLocalTime(t);
}

void HeadlessBackend::Popup(TPopupMenu& menu, int x, int y) {
  popups.push_back({&menu, x, y});
  if (onPopup) onPopup(menu, x, y);
}

bool HeadlessBackend::SaveDialog(TSaveDialog& dialog) {
  DialogCall call;
  call.answer = NextAnswer(answers);
  // Taken on a cancel as well, so the queue holds one choice for each dialog, answered OK or not.
  const DialogChoice choice = NextChoice(choices);
  if (call.answer == IDOK) {
    if (!saveAs.empty()) dialog.FileName = saveAs;
    // With three types, 0 to 2 are taken; -1 or 3 leaves the offered one.
    if (choice.typeIndex >= 0 && choice.typeIndex < static_cast<int>(dialog.Types.size()))
      dialog.TypeIndex = choice.typeIndex;
    if (choice.option && dialog.OptionEnabled) dialog.OptionChecked = true;
  }
  // Copied after the answer is applied, so the record shows the dialog as the caller gets it back.
  call.fileName = dialog.FileName;
  call.typeIndex = dialog.TypeIndex;
  for (const TFileType& t : dialog.Types) call.types.push_back(t.Description);
  call.option = dialog.OptionCaption;
  call.optionEnabled = dialog.OptionEnabled;
  call.optionChecked = dialog.OptionChecked;
  dialogs.push_back(call);
  if (onDialog) onDialog(dialogs.back());
  return call.answer == IDOK;
}

bool HeadlessBackend::PrintDialog(TPrintDialog& dialog) {
  DialogCall call;
  call.print = true;
  call.answer = NextAnswer(answers);
  const DialogChoice choice = NextChoice(choices);
  // Read before KeepSelection may run, to record the selection as offered.
  call.selectionStart = dialog.SelectionStart;
  // Must come before Lines is copied, or the record would miss the choice.
  if (call.answer == IDOK && choice.selection && dialog.SelectionStart >= 0) dialog.KeepSelection();
  call.fileName = dialog.FileName;
  call.lines = dialog.Lines.Lines();
  call.header = dialog.HeaderLeft + " | " + dialog.HeaderMiddle + " | " +
                (dialog.PageLabel ? dialog.PageLabel(1, 1) : std::string());
  dialogs.push_back(std::move(call));
  if (onDialog) onDialog(dialogs.back());
  return dialogs.back().answer == IDOK;
}

bool HeadlessBackend::EditLine(TListBox&, int line, std::string& text) {
  EditCall call;
  call.line = line;
  call.text = text;
  // An empty queue and an empty entry both cancel, but only the entry is used up.
  if (!editAnswers.empty()) {
    if (!editAnswers.front().empty()) {
      call.applied = true;
      call.answer = editAnswers.front().front();
    }
    editAnswers.pop_front();
  }
  edits.push_back(call);
  if (onEdit) onEdit(edits.back());
  // The caller's text changes only after the hook has returned, and stays as it was on a cancel.
  if (call.applied) text = call.answer;
  return call.applied;
}

std::string HeadlessBackend::DocumentsFolder() {
  if (!documentsFolder.empty()) return documentsFolder;
  const std::string exe = files::ExecutablePath();
  const size_t slash = exe.find_last_of(files::PathDelim);
  // "/opt/app/run" gives "/opt/app"; a slash at 0 would give an empty name, hence "/".
  return slash == std::string::npos || slash == 0 ? std::string("/") : exe.substr(0, slash);
}

TRect HeadlessBackend::WorkArea() {
  // A rectangle without width or height, as by default, counts as not set.
  if (workArea.Right > workArea.Left && workArea.Bottom > workArea.Top) return workArea;
  return TBackend::WorkArea();
}

void HeadlessBackend::Run(TApplication& app) {
  // The program becomes the active application as its window opens.
  app.UserActivate();
}

}  // namespace zq

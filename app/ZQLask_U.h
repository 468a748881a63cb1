// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The main window: the calculator with its tape. The calculator is a value
// (calc/Calculator.h) that the window owns and shows; its handlers pass
// their events on to it.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "calc/Calculator.h"
#include "calc/Journal.h"
#include "calc/TapeExport.h"
#include "forms/ZQForms.h"

namespace zq {

// The tape file: ".log" until the window resolves it beside the program.
extern std::string TapeFileName;
void StartTape();
void EndTape();
// Turns ".log" into the tape file's full path (as LoadTape does first).
void ResolveTapeFileName();

class TLaskinForm;
struct TJournalFile;

// A command of the window: the one place it is defined. A row with a menu
// item is created in the popup menu in this order (a submenu's items after
// it); the keys run it through FormKeyDown, each with exactly its modifiers.
struct TCommand {
  TMenuItem* TLaskinForm::*Field;   // its menu item; null: a key without one
  TMenuItem* TLaskinForm::*Parent;  // the submenu it is in, or null
  const char* Name;
  const char* Caption;
  int ShortCut;             // the key the menu shows beside it
  std::array<int, 4> Keys;  // key codes with scShift, scCtrl, scAlt; 0: none
  void (TLaskinForm::*OnClick)(TObject*);
  bool Checkable;     // an option the user switches: its check box shows unchecked too
  TCalcCommand Calc;  // what it asks of the calculator, or None
  int Arg;            // the calculator's key or number for it
};

class TLaskinForm : public TZQTrayForm {
 public:
  explicit TLaskinForm(TComponent* owner);
  // Every command, in the menu's order; the keys without an item last.
  static std::span<const TCommand> Commands();
  // The popup menu's item names in the order the layout creates them, each
  // submenu's items after it.
  static std::vector<std::string> MenuItemNames();

  // Components of the layout, in the order of creation.
  TStringGrid* Grid = nullptr;
  TPanel* Panel = nullptr;
  TEdit* SummaEdit = nullptr;
  TEdit* Edit = nullptr;
  TListBox* ListBox = nullptr;
  TPopupMenu* PopupMenu = nullptr;
  TMenuItem* MnKopioilistasta = nullptr;
  TMenuItem* MnKopioi = nullptr;
  TMenuItem* MnLiita = nullptr;
  TMenuItem* MnTyhjNauha = nullptr;
  TMenuItem* N3 = nullptr;
  TMenuItem* MnNeliojuuri = nullptr;
  TMenuItem* MnPotenssi = nullptr;
  TMenuItem* MnKaanteisluku = nullptr;
  TMenuItem* MnEksponentti = nullptr;
  TMenuItem* MnLn = nullptr;
  TMenuItem* N2 = nullptr;
  TMenuItem* MnDesimaaleja = nullptr;
  TMenuItem* MnLiukuva = nullptr;
  TMenuItem* MnN0 = nullptr;
  TMenuItem* MnN1 = nullptr;
  TMenuItem* MnN2 = nullptr;
  TMenuItem* MnN3 = nullptr;
  TMenuItem* MnNauhalaskin = nullptr;
  TMenuItem* N1 = nullptr;
  TMenuItem* MnTietoaohjelmasta = nullptr;
  TMenuItem* N4 = nullptr;
  TMenuItem* MnTulosta = nullptr;
  TMenuItem* MnTallenna = nullptr;
  TMenuItem* N5 = nullptr;
  TMenuItem* MnKorjaa = nullptr;
  TMenuItem* MnPoista = nullptr;
  TMenuItem* MnKumoa = nullptr;
  TMenuItem* MnTeeUudelleen = nullptr;

  bool FCanClose = true;

  // The calculator the window shows: the journal's value.
  const TCalculator& Calculator() const { return FJournal.Value(); }
  // The window takes this value and shows it: entry, total line, check
  // marks. The tape's lines stay as they are; a value other than the
  // journal's starts the journal again from it.
  void SetCalculator(const TCalculator& value);
  // Shows what a step of the journal gave, in its order, and the journal's
  // value; then its fault goes on to the top-level error handler.
  void ShowStep(TStepOutput& result);
  void Pass(const TCalcEvent& event);
  // A command's calculator event, with what it reads of the window (the
  // clipboard, the selected line); false when there is nothing to pass.
  bool EventOf(const TCommand& command, TCalcEvent& event);
  void PassCommand(const TMenuItem* item);

  // The calculator's handlers (app/CalcHandlers.cpp).
  void ResetEngine();
  void ScrollTapeToEnd();
  void MnLiukuvaClick(TObject* sender);
  void MnN0Click(TObject* sender);
  void MnN1Click(TObject* sender);
  void MnN2Click(TObject* sender);
  void MnN3Click(TObject* sender);
  void FormKeyPress(TObject* sender, char& key);
  void MnNeliojuuriClick(TObject* sender);
  void MnPotenssiClick(TObject* sender);
  void MnKaanteislukuClick(TObject* sender);
  void MnEksponenttiClick(TObject* sender);
  void MnLnClick(TObject* sender);
  void MnNauhalaskinClick(TObject* sender);

  void ListBoxDblClick(TObject* sender);
  void MnKopioilistastaClick(TObject* sender);
  void MnKopioiClick(TObject* sender);
  void MnLiitaClick(TObject* sender);
  void MnTyhjNauhaClick(TObject* sender);
  void FormKeyDown(TObject* sender, uint16_t& key, TShiftState shift);
  void ListBoxMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);

  // The tape file (app/TapeFile.cpp).
  void LoadTape();
  void ResumeTape();
  void SaveTape();
  // True while the tape file exists but could not be read: it is kept, and
  // never overwritten by the tape shown. The session's tape is kept in a
  // file of its own beside it instead, named after the moment of the start
  // (FSessionTapeName: empty until it is first written).
  bool FTapeUnreadable = false;
  TSystemTime FSessionStart;
  std::string FSessionTapeName;
  bool FSessionTapeTold = false;
  // Closing because the desktop's session ends: no box may hold it up.
  bool FEndingSession = false;
  void SaveSessionTape();
  void TellSessionTape();
  // True while the tape file, read with its NUL bytes as blanks, is still as
  // it was: the first save keeps it first under a dated name (as the
  // session's tape above), and tells where.
  bool FTapeHeldNul = false;
  void KeepTapeAsItWas();
  // No tape in the user's folder yet, but one where the program kept it
  // before (FormerDataFolderName): its lines are this tape's start.
  void TakeOverFormerTape();

  // Printing and saving the tape (app/TapeOutput.cpp).
  void MnTulostaClick(TObject* sender);
  void MnTallennaClick(TObject* sender);

  // Correcting the tape (app/TapeJournal.cpp): every event the calculator
  // is given goes through the journal, which can replay it otherwise.
  void MnKorjaaClick(TObject* sender);
  void MnPoistaClick(TObject* sender);
  void MnKumoaClick(TObject* sender);
  void MnTeeUudelleenClick(TObject* sender);
  // The event's step, kept in the journal; the next value is the journal's.
  TStepOutput Record(const TCalcEvent& event);
  // The same for a typed key, inline in its handler.
  [[gnu::always_inline]] TStepOutput RecordKey(const TCalcEvent& key) {
    if (!JournalInStep()) [[unlikely]]
      StartJournal();
    return FJournal.RecordKey(key);
  }
  // The journal begins again over the tape as it stands: nothing before
  // can be corrected.
  void StartJournal();
  const TJournal& Journal() const { return FJournal; }
  // A correction as the printed page lists it.
  struct TCorrection {
    int Line = 0;  // 1-based
    std::string Old, New;
    TSystemTime Time;
  };
  std::vector<TCorrection> FCorrections;
  // The journal file beside the tape (app/JournalFile.cpp): this run's start
  // recorded, the earlier runs loaded once the window is shown (the load
  // finished at once where a correction needs it), written with the tape.
  void OpenJournal();
  void LoadJournalLater();
  void FinishJournalLoad();
  void SaveJournal();
  // An edit changed events the file holds; the journal began again.
  void JournalEdited();
  void JournalStartedAgain();
  const TJournalFile* JournalFile() const { return FJournalFile.get(); }
  // The save command's work once a file is chosen: the whole tape, or from
  // the selected line on, to the file, which is replaced whole or not at all.
  void ExportTape(const std::string& path, TTapeFormat format, bool fromSelection = true);
  // Where and how this run last saved the tape: the save dialog offers it.
  std::string FExportFolder;
  TTapeFormat FExportFormat = TTapeFormat::Text;

  // The window (app/ZQLask_U.cpp).
  void FormCreate(TObject* sender) override;
  void FormShow(TObject* sender) override;
  void FormClose(TObject* sender, TCloseAction& action) override;
  void FormCloseQuery(TObject* sender, bool& canClose);
  void FormResize(TObject* sender);
  void FormDeactivate(TObject* sender);
  bool ConfirmExit();
  void ChangeFontSize(int32_t value);
  void MnTietoaohjelmastaClick(TObject* sender);
  // The session ends: the close path, without the question.
  void AppEndSession(TObject* sender);
  // Started again for the same tape: shown and brought to the front, as a
  // left click on the icon does.
  void AppStartedAgain(TObject* sender);
  // The stored font size and mode are read at the first show only: a return
  // from the notification icon keeps what the user has set since.
  bool FSettingsRead = false;

 private:
  // The keys that have no menu item.
  void FontLargerKey(TObject* sender);
  void FontSmallerKey(TObject* sender);
  void MenuKey(TObject* sender);
  void TapeFocusKey(TObject* sender);
  void ExitKey(TObject* sender);
  void DeleteKey(TObject* sender);
  // The journal's lines are the window's and its value the window's: only
  // the lines can have gone their own way, or an event cut short have left
  // the journal unsure.
  bool JournalInStep() const {
    return FJournal.Sound() && FJournal.Count() == ListBox->Items.Count();
  }
  // Shows what an edit of the journal did; a correction's changed lines
  // get the text they had before as their note.
  void ShowEdit(const TJournalEdit& edit);
  // Undo or redo in a journal that holds the window's lines; one that does
  // not starts again here, with nothing to undo.
  void MoveInJournal(TJournalEdit (TJournal::*move)());
  TJournal FJournal;
  std::shared_ptr<TJournalFile> FJournalFile;
  void ReadJournalFile();
  void SetJournalAside();
  // A piece of the load: true when its end is reached.
  bool JournalLoadStep(size_t events);
  // False while the window is in the middle of something.
  bool CompleteJournalLoad();
  void JournalLoadSlice();
  // The journal begins again from value.
  void StartJournal(TCalculator value);
  void ShowCalculator();

  void CreateLayout();
  // The user drags the window no smaller than a tape line, the total and the entry.
  void KeepMinimumSize();
  // The total above the entry, both as high as the font of this size needs.
  void LayOutPanel(int size);
};

extern TLaskinForm* LaskinForm;

// Program start and end, in their order (ProgramSession runs them): the
// modules start; the title is set and the main window created; then the
// message loop; then the modules end.
void StartModules();
void CreateMainWindow();
void ProgramEnd();

// <stem>-YYYYMMDD-HHMMSS<ext> for the moment at, or for the next free second
// when a file already has that name: the dated copies beside the tape.
std::string FreeDatedName(const std::string& stem, TSystemTime at, const char* ext);

}  // namespace zq

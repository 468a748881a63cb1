#pragma once
// The main window: the calculator with its tape. Its calculator methods
// live in calc/ (engine, typed keys, tape commands, shortcut keys).
#include <cstdint>
#include <string>
#include <vector>

#include "calc/TapeExport.h"
#include "forms/ZQForms.h"

namespace zq {

// The tape file: ".log" until the window resolves it beside the program.
extern std::string TapeFileName;
void StartTape();
void EndTape();
// Turns ".log" into the tape file's full path (as LoadTape does first).
void ResolveTapeFileName();

bool IsFunctionKey(char ch);
bool IsOneOf(char ch, const std::string& set);

class TLaskinForm : public TZQTrayForm {
 public:
  explicit TLaskinForm(TComponent* owner);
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

  // Engine state.
  int32_t FDecimals = -1;
  double FSum = 0;
  double FProduct = 0;
  double FLastOperand = 0;
  char FOperator = ' ';
  char FPrevOperator = ' ';
  char FLastKey = ' ';
  bool FProductActive = false;
  bool FPointTyped = false;
  // A function result waiting to be taken by the next key as its operand,
  // and the tape line that shows it (-1: none).
  bool FResultWaiting = false;
  int FResultLine = -1;

  bool FCanClose = true;

  // Engine (calc/Engine.cpp).
  void ResetEngine();
  void ProcessOperatorKey(char key);
  void ApplyOperation(char key, double x);
  void WriteTapeLine(const std::string& mark, double x);
  std::string FormatTapeNumber(double x);
  void SetDecimals(int32_t d);
  void ScrollTapeToEnd();
  void DropWaitingResult();
  void MnLiukuvaClick(TObject* sender);
  void MnN0Click(TObject* sender);
  void MnN1Click(TObject* sender);
  void MnN2Click(TObject* sender);
  void MnN3Click(TObject* sender);

  // Typed keys and function commands (calc/TypedKeys.cpp).
  void FormKeyPress(TObject* sender, char& key);
  void MnNeliojuuriClick(TObject* sender);
  void MnPotenssiClick(TObject* sender);
  void MnKaanteislukuClick(TObject* sender);
  void MnEksponenttiClick(TObject* sender);
  void MnLnClick(TObject* sender);
  void MnNauhalaskinClick(TObject* sender);

  // Tape and clipboard (calc/TapeCommands.cpp).
  void LoadTape();
  void ResumeTape();
  void SaveTape();
  void ListBoxDblClick(TObject* sender);
  void MnKopioilistastaClick(TObject* sender);
  void MnKopioiClick(TObject* sender);
  void MnLiitaClick(TObject* sender);
  void MnTyhjNauhaClick(TObject* sender);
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

  // Printing and saving the tape (calc/TapeExport.cpp).
  void MnTulostaClick(TObject* sender);
  void MnTallennaClick(TObject* sender);
  // The save command's work once a file is chosen: the whole tape, or from
  // the selected line on, to the file, which is replaced whole or not at all.
  void ExportTape(const std::string& path, TTapeFormat format, bool fromSelection = true);
  // Where and how this run last saved the tape: the save dialog offers it.
  std::string FExportFolder;
  TTapeFormat FExportFormat = TTapeFormat::Text;

  // Shortcut keys (calc/ShortcutKeys.cpp).
  void FormKeyDown(TObject* sender, uint16_t& key, TShiftState shift);
  void ListBoxMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);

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

}  // namespace zq

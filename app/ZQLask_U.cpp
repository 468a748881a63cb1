// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The main window: its layout, lifecycle, font size, exit question and
// about box; and the program's start and end.
#include "app/ZQLask_U.h"

#include <algorithm>
#include <cstdlib>

#include "lib/IniFile.h"
#include "lib/ProgramFiles.h"
#include "lib/TextUtil.h"

namespace zq {

TLaskinForm* LaskinForm = nullptr;

namespace {

const char* const kSection = "ZQ-Vudavu";
const char* const kProgramName = "zq-vudavu";  // its shipped icon and the desktop's name for it

// The layout's own outer size: the smallest window is never larger.
constexpr int kLayoutWidth = 175, kLayoutHeight = 231;
// A tape line with a one-character mark, and the total: the mark or two
// blanks, a blank and the 10 characters of the number.
const std::string kLineSample(12, '8');

}  // namespace

TLaskinForm::TLaskinForm(TComponent* owner) : TZQTrayForm(owner) { CreateLayout(); }

std::span<const TCommand> TLaskinForm::Commands() {
  using F = TLaskinForm;
  using C = TCalcCommand;
  constexpr int kCtrlIns = scCtrl | VK_INSERT, kShiftIns = scShift | VK_INSERT;
  // clang-format off
  static const TCommand kCommands[] = {
      {&F::MnKopioilistasta, nullptr, "MnKopioilistasta", "&Kopioi nauhalta", VK_INSERT, {VK_INSERT}, &F::MnKopioilistastaClick, false, C::CopyFromTape, 0},
      {&F::MnKopioi, nullptr, "MnKopioi", "K&opioi summa", kCtrlIns, {kCtrlIns, scCtrl | 'C'}, &F::MnKopioiClick, false, C::CopyTotal, 0},
      {&F::MnLiita, nullptr, "MnLiita", "L&iit\xE4", kShiftIns, {kShiftIns, scCtrl | 'V'}, &F::MnLiitaClick, false, C::Paste, 0},
      {&F::MnTyhjNauha, nullptr, "MnTyhjNauha", "&Tyhjenn\xE4 nauha", scCtrl | VK_DELETE, {scCtrl | VK_DELETE}, &F::MnTyhjNauhaClick, false, C::ClearTape, 0},
      {&F::N3, nullptr, "N3", "-", 0, {}, nullptr, false, C::None, 0},
      // The function letters are typed keys: their labels run nothing here.
      {&F::MnNeliojuuri, nullptr, "MnNeliojuuri", "Neli\xF6juuri", 'R', {}, &F::MnNeliojuuriClick, false, C::Operator, 'R'},
      {&F::MnPotenssi, nullptr, "MnPotenssi", "( )^2", 'Q', {}, &F::MnPotenssiClick, false, C::Operator, 'Q'},
      {&F::MnKaanteisluku, nullptr, "MnKaanteisluku", "1/( )", 'I', {}, &F::MnKaanteislukuClick, false, C::Operator, 'I'},
      {&F::MnEksponentti, nullptr, "MnEksponentti", "e( )", 'E', {}, &F::MnEksponenttiClick, false, C::Operator, 'E'},
      {&F::MnLn, nullptr, "MnLn", "ln( )", 'L', {}, &F::MnLnClick, false, C::Operator, 'L'},
      {&F::N2, nullptr, "N2", "-", 0, {}, nullptr, false, C::None, 0},
      {&F::MnDesimaaleja, nullptr, "MnDesimaaleja", "&Desimaaleja", 0, {}, nullptr, false, C::None, 0},
      {&F::MnLiukuva, &F::MnDesimaaleja, "MnLiukuva", "Liukuva", 0, {}, &F::MnLiukuvaClick, true, C::Decimals, -1},
      {&F::MnN0, &F::MnDesimaaleja, "MnN0", "0", 0, {}, &F::MnN0Click, true, C::Decimals, 0},
      {&F::MnN1, &F::MnDesimaaleja, "MnN1", "1", 0, {}, &F::MnN1Click, true, C::Decimals, 1},
      {&F::MnN2, &F::MnDesimaaleja, "MnN2", "2", 0, {}, &F::MnN2Click, true, C::Decimals, 2},
      {&F::MnN3, &F::MnDesimaaleja, "MnN3", "3", 0, {}, &F::MnN3Click, true, C::Decimals, 3},
      {&F::MnNauhalaskin, nullptr, "MnNauhalaskin", "&Nauhalaskin", 0, {}, &F::MnNauhalaskinClick, true, C::ToggleMode, 0},
      {&F::N1, nullptr, "N1", "-", 0, {}, nullptr, false, C::None, 0},
      {&F::MnTietoaohjelmasta, nullptr, "MnTietoaohjelmasta", "Tieto&a ohjelmasta", 0, {VK_F1}, &F::MnTietoaohjelmastaClick, false, C::None, 0},
      // Printing and saving go last, behind a line of their own: every item
      // above keeps its place, as users know it by heart.
      {&F::N4, nullptr, "N4", "-", 0, {}, nullptr, false, C::None, 0},
      {&F::MnTulosta, nullptr, "MnTulosta", "T&ulosta nauha...", scCtrl | 'P', {scCtrl | 'P'}, &F::MnTulostaClick, false, C::None, 0},
      {&F::MnTallenna, nullptr, "MnTallenna", "Ta&llenna nauha...", scCtrl | 'S', {scCtrl | 'S'}, &F::MnTallennaClick, false, C::None, 0},
      {&F::N5, nullptr, "N5", "-", 0, {}, nullptr, false, C::None, 0},
      {&F::MnKorjaa, nullptr, "MnKorjaa", "Ko&rjaa rivi...", VK_F2, {VK_F2}, &F::MnKorjaaClick, false, C::None, 0},
      // Del acts on the tape only when the tape has the focus (its key row below).
      {&F::MnPoista, nullptr, "MnPoista", "&Poista luku", VK_DELETE, {}, &F::MnPoistaClick, false, C::None, 0},
      {&F::MnKumoa, nullptr, "MnKumoa", "Ku&moa", scCtrl | 'Z', {scCtrl | 'Z'}, &F::MnKumoaClick, false, C::None, 0},
      {&F::MnTeeUudelleen, nullptr, "MnTeeUudelleen", "T&ee uudelleen", scCtrl | 'Y', {scCtrl | 'Y', scCtrl | scShift | 'Z'}, &F::MnTeeUudelleenClick, false, C::None, 0},
      // Keys without a menu item.
      {nullptr, nullptr, "FontLarger", nullptr, 0, {scCtrl | VK_ADD}, &F::FontLargerKey, false, C::None, 0},
      {nullptr, nullptr, "FontSmaller", nullptr, 0, {scCtrl | VK_SUBTRACT}, &F::FontSmallerKey, false, C::None, 0},
      {nullptr, nullptr, "Menu", nullptr, 0, {VK_F10}, &F::MenuKey, false, C::None, 0},
      {nullptr, nullptr, "TapeFocus", nullptr, 0, {VK_UP, VK_DOWN, VK_PRIOR, VK_NEXT}, &F::TapeFocusKey, false, C::None, 0},
      {nullptr, nullptr, "Exit", nullptr, 0, {scAlt | VK_F4}, &F::ExitKey, false, C::None, 0},
      {nullptr, nullptr, "DeleteLine", nullptr, 0, {VK_DELETE}, &F::DeleteKey, false, C::None, 0},
  };
  // clang-format on
  return kCommands;
}

std::vector<std::string> TLaskinForm::MenuItemNames() {
  std::vector<std::string> names;
  for (const TCommand& c : Commands())
    if (c.Field) names.emplace_back(c.Name);
  return names;
}

// What a form file would hold: components, their properties and bindings.
void TLaskinForm::CreateLayout() {
  Name = "LaskinForm";
  SetCaption(kSection);
  SetBounds(75, 724, kLayoutWidth, kLayoutHeight);
  Color = clBtnFace;
  Font.Name = "Lucida Console";
  Font.Color = clWindowText;
  Font.SetHeight(-16);
  FontChanged();
  KeyPreview = true;

  Grid = new TStringGrid(this);
  Grid->Name = "Grid";
  Grid->Align = TAlign::alClient;
  Grid->ColCount = 2;
  Grid->RowCount = 2;
  Grid->FixedCols = 0;
  Grid->FixedRows = 0;
  Grid->DefaultColWidth = 62;
  Grid->DefaultRowHeight = 16;
  Grid->ColWidths = {62, 62};
  Grid->SetEnabled(false);
  Grid->TabOrder = 1;
  Grid->SetParent(this);

  Panel = new TPanel(this);
  Panel->Name = "Panel";
  Panel->Align = TAlign::alBottom;
  Panel->Caption = "Panel";
  Panel->TabOrder = 0;
  Panel->SetHeight(47);
  Panel->SetParent(this);

  SummaEdit = new TEdit(this);
  SummaEdit->Name = "SummaEdit";
  SummaEdit->SetParent(Panel);
  SummaEdit->SetBounds(0, 0, 145, 24);
  SummaEdit->ReadOnly = true;
  SummaEdit->Color = clBtnFace;
  SummaEdit->TabOrder = 1;
  SummaEdit->SetText("SummaEdit");
  SummaEdit->AccessibleName = "Summa";

  Edit = new TEdit(this);
  Edit->Name = "Edit";
  Edit->SetParent(Panel);
  Edit->SetBounds(0, 21, 137, 24);
  Edit->ReadOnly = true;
  Edit->TabOrder = 0;
  Edit->SetText("Edit");
  Edit->AccessibleName = "Sy\xF6tt\xF6";
  // The digits being typed are at the end.
  Edit->EllipsisPosition = TEllipsisPosition::epStartEllipsis;

  ListBox = new TListBox(this);
  ListBox->Name = "ListBox";
  ListBox->Align = TAlign::alClient;
  ListBox->SetItemHeight(16);
  ListBox->TabOrder = 2;
  ListBox->SetParent(this);
  ListBox->AccessibleName = "Nauha";
  ListBox->OnDblClick = [this](TObject* s) { ListBoxDblClick(s); };
  ListBox->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    ListBoxMouseDown(s, b, sh, x, y);
  };

  PopupMenu = new TPopupMenu(this);
  PopupMenu->Name = "PopupMenu";
  PopupMenu->AutoPopup = false;

  for (const TCommand& c : Commands()) {
    if (!c.Field) continue;
    TMenuItem*& field = this->*c.Field;
    field = new TMenuItem(this);
    field->Name = c.Name;
    field->Caption = c.Caption;
    field->ShortCut = c.ShortCut;
    field->Checkable = c.Checkable;
    if (c.OnClick) field->OnClick = [this, h = c.OnClick](TObject* s) { (this->*h)(s); };
    (c.Parent ? this->*c.Parent : PopupMenu->Items)->Add(field);
  }
  // The decimals are one choice of five.
  for (TMenuItem* item : MnDesimaaleja->Items) item->RadioItem = true;

  SetActiveControl(Edit);

  // Through the virtual table, so that the derived steps run.
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
  OnResize = [this](TObject* s) { FormResize(s); };
  OnDeactivate = [this](TObject* s) { FormDeactivate(s); };
  OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { FormKeyDown(s, k, sh); };
  OnKeyPress = [this](TObject* s, char& k) { FormKeyPress(s, k); };
  // The desktop's end of the session, and a second start for this tape.
  Application->OnEndSession = [this](TObject* s) { AppEndSession(s); };
  Application->OnStartedAgain = [this](TObject* s) { AppStartedAgain(s); };
}

void TLaskinForm::FormCreate(TObject* sender) {
  TZQTrayForm::FormCreate(sender);
  FCanClose = true;
  ResetEngine();
  SetFontHeight(-15);
  Panel->SetHeight(SummaEdit->Height() + Edit->Height());
  SummaEdit->SetTop(0);
  Edit->SetTop(SummaEdit->Height());
  KeepMinimumSize();
  try {
    LoadTape();
  } catch (...) {
    StartJournal();
    throw;
  }
  // What the file holds is older than the journal.
  StartJournal();
  OpenJournal();
}

void TLaskinForm::FormShow(TObject* sender) {
  TZQTrayForm::FormShow(sender);
  LoadPlacement();
  if (FSettingsRead) {
    ResumeTape();
    return;
  }
  FSettingsRead = true;
  int32_t size = 12;
  ReadIniInt(Caption(), "FontSize", 12, size, IniFileName());
  // Kept as read, whatever it is, and so written back at close; a size
  // beyond what can be drawn is drawn at the largest.
  SetFontSize(size);
  // The panel is laid out for the font of the create handler; a larger
  // font would have the entry cover the total's digits and the panel's
  // edge cut the entry's. Laid out as the font keys do it.
  const int drawn = std::clamp(size, 1, TFont::MaxDrawnSize);
  if (Panel->Height() < drawn * 7 / 2) LayOutPanel(drawn);
  KeepMinimumSize();
  int32_t mode = 0;
  ReadIniInt(Caption(), "Nauhalaskin", 0, mode, IniFileName());
  Pass(TCalcEvent::Of(TCalcCommand::SetMode, mode == 1 ? 1 : 0));
  ResumeTape();
  LoadJournalLater();
}

void TLaskinForm::FormResize(TObject*) {
  Edit->SetWidth(Panel->Width());
  SummaEdit->SetWidth(Panel->Width());
  Grid->RowCount = (Grid->Height() - 5) / (Grid->DefaultRowHeight + 1);
  Grid->SetColWidth(0, 20);
  Grid->SetColWidth(1, Grid->Width() - Grid->ColWidths[0] - 5);
  SavePlacement();
}

void TLaskinForm::FormDeactivate(TObject*) { SaveTape(); }

void TLaskinForm::FormClose(TObject* sender, TCloseAction& action) {
  // A tape that cannot be saved stops the close here: nothing else is
  // written and the window stays open.
  SaveTape();
  TellSessionTape();
  WriteIniInt(Caption(), "FontSize", Font.Size(), IniFileName());
  WriteIniInt(Caption(), "Nauhalaskin", Calculator().FTapeMode ? 1 : 0, IniFileName());
  SavePlacement();
  TZQTrayForm::FormClose(sender, action);
}

void TLaskinForm::FormCloseQuery(TObject*, bool& canClose) {
  canClose = FCanClose;
  FCanClose = true;
}

bool TLaskinForm::ConfirmExit() { return AskConfirm(Application->Title, "Suljetaan ohjelma."); }

void TLaskinForm::ChangeFontSize(int32_t value) {
  // 64 bits: a size read from the settings may be anything.
  const int64_t old = Font.Size();
  int64_t size = std::llabs(value) < 2 ? old + value : value;
  if (size < 10) size = 10;
  if (size > INT32_MAX) size = INT32_MAX;
  SetFontSize(static_cast<int>(size));
  // The width scales with the font; there is no scale from a size of 0 or less.
  if (old > 0) SetWidth(static_cast<int>(size * Width() / old));
  LayOutPanel(static_cast<int>(std::min<int64_t>(size, TFont::MaxDrawnSize)));
  KeepMinimumSize();
}

void TLaskinForm::LayOutPanel(int size) {
  const int panel = static_cast<int>(int64_t(size) * 7 / 2);
  Panel->SetHeight(panel);
  Edit->SetHeight(panel / 2);
  Edit->SetTop(panel / 2);
  SummaEdit->SetHeight(panel / 2);
}

void TLaskinForm::KeepMinimumSize() {
  // A written tape line above the current one, the whole total and the
  // entry, at the font drawn; never more than the layout's own size, nor
  // (the platform sees to it) than the size the window has now.
  const int width = std::max(Application->Backend().TextWidth(*ListBox, kLineSample),
                             Application->Backend().TextWidth(*SummaEdit, kLineSample));
  const int line = std::max(ListBox->ItemHeight(), Font.PixelHeight());
  const int height = 2 * line + Panel->Height();
  SetMinClientSize(std::min(width, kLayoutWidth - Frame().Left - Frame().Right),
                   std::min(height, kLayoutHeight - Frame().Top - Frame().Bottom));
}

void TLaskinForm::MnTietoaohjelmastaClick(TObject*) {
  Application->ShowInformation(
      "ZQ-Vudavu\n"
      "\n"
      "Nelilaskin nauhalla ilman numeron\xE4pp\xE4imi\xE4.\n"
      "\n"
      "Versio 2.0.18  6.2.2025\n"
      "Tekij\xE4: ZQ-Vudavu-tiimi\n"
      "Linux-versio\n"
      "C++ ja Qt 6");
}

void TLaskinForm::AppEndSession(TObject*) {
  FCanClose = true;
  FEndingSession = true;
  Close();
}

void TLaskinForm::AppStartedAgain(TObject*) {
  if (!Showing())
    Show();
  else if (Application->Minimized())
    Application->Restore();
  else if (WindowState() == TWindowState::wsMinimized)
    SetWindowState(TWindowState::wsNormal);
  Application->BringToFront();
}

void StartModules() {
  StartTextUtil();
  StartProgramFiles();
  StartZQForms();
  StartTape();
}

void CreateMainWindow() {
  Application->Title = "ZQ Vudavu";
  Application->Icon.ResourceName = kProgramName;
  Application->CreateForm(LaskinForm);
}

void ProgramEnd() {
  EndTape();
  EndZQForms();
  EndProgramFiles();
}

}  // namespace zq

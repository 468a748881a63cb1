// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "forms/ZQForms.h"

#include <algorithm>
#include <iterator>

#include "lib/IniFile.h"
#include "lib/NumText.h"
#include "lib/ProgramFiles.h"
#include "lib/TextUtil.h"
#include "platform/Errors.h"

namespace zq {

namespace {
TFormsModules* gInUse = nullptr;
}  // namespace

TFormsModules& FormsModules() {
  static TFormsModules own;  // without a session
  return gInUse ? *gInUse : own;
}
void UseFormsModules(TFormsModules* modules) { gInUse = modules; }
std::string& FormsIniFileName() { return FormsModules().FormsIniFileName; }

void StartZQForms() { FormsIniFileName() = IniFileName(); }
void EndZQForms() { FormsIniFileName().clear(); }

// ---- clock and stopwatch

namespace {
constexpr int32_t HundredthsPerDay = 24 * 60 * 60 * 100;
const char* const PlacementKey = "Paikka";
// A window closer than this to the right or bottom edge is stored against it.
constexpr int EdgeMargin = 250;
// Stored coordinates below this are distances from the right or bottom edge.
constexpr int EdgeOffset = 1000;
// A window whose left or top edge is less than this inside the screen's
// right or bottom edge is pulled back onto the screen.
constexpr int OnScreenMargin = 10;
}  // namespace

void ReadClock(TClockTime& t) {
  TSystemTime st;
  GetLocalTime(st);
  t.Hour = st.wHour;
  t.Minute = st.wMinute;
  t.Second = st.wSecond;
  t.Hundredths = static_cast<uint16_t>(st.wMilliseconds / 10);
}

int32_t ClockHundredths() {
  TClockTime t;
  ReadClock(t);
  return ((int32_t(t.Hour) * 60 + t.Minute) * 60 + t.Second) * 100 + t.Hundredths;
}

void TStopwatch::Start() { StartTime = ClockHundredths(); }

int32_t TStopwatch::Elapsed() const {
  int32_t now = ClockHundredths();
  if (StartTime > now) now += HundredthsPerDay;  // passed midnight
  return now - StartTime;
}

// ---- TZQForm

void TZQForm::FormClose(TObject*, TCloseAction&) {}

void TZQForm::FormCreate(TObject*) {
  // Through the virtual call, so a derived window's override is the one used.
  Application->OnActivate = [this](TObject* sender) { FormActivate(sender); };
  FStopwatch.Start();
  FMaxElapsed = 0;
  ShowHint = true;
  if (!LoadPlacement()) FitOnScreen();
  AwaitCheck();
}

void TZQForm::FormShow(TObject*) {}

void TZQForm::FormActivate(TObject*) {
  const int left = Left(), top = Top();
  KeepOnScreen();
  FAwaitingCheck = false;
  // Where the check moved the window is where it is: stored as such, so
  // that a return from the icon or a restart finds it there.
  if (Left() != left || Top() != top) SavePlacement();
}

void TZQForm::ShowOrFocus() {
  if (!Showing())
    Show();
  else if (WindowState() == TWindowState::wsMinimized)
    SetWindowState(TWindowState::wsNormal);
  else
    SetFocus();
}

std::string TZQForm::PlacementToText() {
  int l = Left();
  if (Screen->Width() - (Left() + Width()) < EdgeMargin) l = Left() - Screen->Width() - EdgeOffset;
  int t = Top();
  if (Screen->Height() - (Top() + Height()) < EdgeMargin) t = Top() - Screen->Height() - EdgeOffset;
  return IntToText(l) + "," + IntToText(t) + "," + IntToText(Width()) + "," + IntToText(Height());
}

bool TZQForm::PlacementFromText(const std::string& text) {
  std::string field[4];
  for (int n = 0; n < 4; ++n) field[n] = CopyText(FieldOf(text, ',', n + 1), 1, 8);
  for (const std::string& f : field) {
    if (!IsIntegerText(f)) return false;
  }
  // A window larger than the screen cannot be shown (and would take memory
  // for every pixel of it): it gets the screen's width or height.
  const int width = std::min(TextToInt(field[2]), Screen->Width());
  const int height = std::min(TextToInt(field[3]), Screen->Height());
  // All four at once: one resize event that already sees the whole new size.
  SetBounds(TextToInt(field[0]), TextToInt(field[1]), width, height);
  if (Left() < -EdgeOffset) SetLeft(Screen->Width() + Left() + EdgeOffset);
  if (Top() < -EdgeOffset) SetTop(Screen->Height() + Top() + EdgeOffset);
  return true;
}

bool TZQForm::LoadPlacement() {
  FCaptionCopy = Caption();
  std::string text;
  const bool found = ReadIniString(Caption(), PlacementKey, "", text, FormsIniFileName());
  PlacementFromText(text);
  AwaitCheck();
  return found;
}

void TZQForm::SavePlacement() {
  SetCaption(FCaptionCopy);
  const std::string text = PlacementToText();
  if (WindowState() != TWindowState::wsNormal) return;
  // A placement the activation check is still to move is no place of the
  // user's: stored, it would come back off the screen. Where the user put
  // the window is stored as it is.
  if (FAwaitingCheck && Left() == FPlacedLeft && Top() == FPlacedTop && !OnScreen()) return;
  WriteIniString(Caption(), PlacementKey, text, FormsIniFileName());
}

bool TZQForm::OnScreen() const {
  return Left() <= Screen->Width() - OnScreenMargin && Top() <= Screen->Height() - OnScreenMargin;
}

void TZQForm::KeepOnScreen() {
  if (Left() > Screen->Width() - OnScreenMargin) SetLeft(Screen->Width() - Width() - 2);
  if (Top() > Screen->Height() - OnScreenMargin) SetTop(Screen->Height() - Height() - 2);
}

void TZQForm::AwaitCheck() {
  FAwaitingCheck = true;
  FPlacedLeft = Left();
  FPlacedTop = Top();
}

void TZQForm::FitOnScreen() {
  // The layout is drawn for a tall screen; on a low one its lower part
  // would be cut off. Up just enough to show it whole, never above the top.
  const TRect area = Screen->WorkAreaRect();
  if (Top() + Height() > area.Bottom) SetTop(std::max(area.Top, area.Bottom - Height()));
}

int32_t TZQForm::Stopwatch(bool read) {
  if (!read) {
    FStopwatch.Start();
    return -1;
  }
  if (FStopwatch.Elapsed() > FMaxElapsed) FMaxElapsed = FStopwatch.Elapsed();
  return FStopwatch.Elapsed();
}

// ---- TZQTrayForm

namespace {
constexpr uint32_t IconDataSize = 88;
constexpr int TraySize = 16;

template <class T>
T& Existing(const std::unique_ptr<T>& p) {
  if (!p) throw EInvalidPointer();
  return *p;
}
}  // namespace

void TZQTrayForm::FillIconData(const TIcon* icon) {
  FIconData.cbSize = IconDataSize;
  FIconData.hWnd = this;
  FIconData.uID = 0;
  FIconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  FIconData.uCallbackMessage = WM_TRAYICON;
  FIconData.hIcon = icon;
  SetTip(FIconData, Application->Title);
}

void TZQTrayForm::FormCreate(TObject* sender) {
  TZQForm::FormCreate(sender);
  Application->OnMinimize = [this](TObject* s) { AppMinimize(s); };
  FillIconData(&Application->Icon);
  FIconShown = Shell_NotifyIcon(NIM_ADD, &FIconData);
  FTrayBitmap = std::make_unique<TBitmap>();
  FTrayBitmap->SetHeight(TraySize);
  FTrayBitmap->SetWidth(TraySize);
  FTrayIcon = std::make_unique<TIcon>();
  FImageList = std::make_unique<TImageList>(FTrayBitmap->Width(), FTrayBitmap->Height());
}

void TZQTrayForm::FormShow(TObject*) { Application->Restore(); }

void TZQTrayForm::FormClose(TObject* sender, TCloseAction& action) {
  Shell_NotifyIcon(NIM_DELETE, &FIconData);
  FIconShown = false;
  TZQForm::FormClose(sender, action);
}

void TZQTrayForm::FormDestroy(TObject*) {
  FTrayBitmap.reset();
  FTrayIcon.reset();
  FImageList.reset();
}

void TZQTrayForm::AppMinimize(TObject*) {
  // Without an icon a hidden window could never be brought back; the
  // service may find only after the start that there is no place for it.
  if (FIconShown && Application->IconShown()) Hide();
}

void TZQTrayForm::WMTrayIcon(intptr_t lParam) {
  if (lParam == WM_LBUTTONDOWN) {
    Show();
    Application->BringToFront();
  } else if (lParam == WM_RBUTTONDOWN) {
    Hide();
  }
}

bool TZQTrayForm::Perform(uint32_t msg, intptr_t wParam, intptr_t lParam) {
  if (msg == WM_TRAYICON) {
    WMTrayIcon(lParam);
    return true;
  }
  return TZQForm::Perform(msg, wParam, lParam);
}

void TZQTrayForm::DrawTrayBitmap(TBitmap& bitmap) {
  TCanvas& c = bitmap.Canvas;
  c.PenColor = clYellow;
  c.BrushColor = clYellow;
  c.Rectangle(0, 0, TraySize, TraySize);
  c.PenColor = clBlack;
  c.Rectangle(1, 0, TraySize, TraySize);
}

void TZQTrayForm::UpdateTrayIcon() {
  try {
    TBitmap& bitmap = Existing(FTrayBitmap);
    TIcon& icon = Existing(FTrayIcon);
    DrawTrayBitmap(bitmap);
    FImageList.reset();
    FImageList = std::make_unique<TImageList>(bitmap.Width(), bitmap.Height());
    FImageList->Clear();
    FImageList->AddMasked(bitmap, bitmap.TransparentColor());
    FImageList->GetIcon(0, icon);
    // The tip stays as it was shown.
    char tip[sizeof FIconData.szTip];
    std::copy(std::begin(FIconData.szTip), std::end(FIconData.szTip), tip);
    FillIconData(&icon);
    std::copy(std::begin(tip), std::end(tip), FIconData.szTip);
    if (Shell_NotifyIcon(NIM_MODIFY, &FIconData)) FIconShown = true;
  } catch (const EInvalidPointer&) {
    FImageList.reset();
  }
}

}  // namespace zq

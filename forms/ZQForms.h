// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Base windows of the program: a form that remembers its placement and
// stays on the screen, and a form with a notification-area icon.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Forms.h"

namespace zq {

// What the window framework keeps from its start to its end; the running
// ProgramSession holds it, as lib/Modules.h.
struct TFormsModules {
  std::string FormsIniFileName;
};
TFormsModules& FormsModules();
void UseFormsModules(TFormsModules* modules);

// The settings file every placement goes to; a copy of IniFileName.
std::string& FormsIniFileName();
void StartZQForms();
void EndZQForms();

struct TClockTime {
  uint16_t Hour = 0;
  uint16_t Minute = 0;
  uint16_t Second = 0;
  uint16_t Hundredths = 0;
};
void ReadClock(TClockTime& t);
int32_t ClockHundredths();  // 0 .. 8,639,999

struct TStopwatch {
  int32_t StartTime = 0;
  void Start();
  int32_t Elapsed() const;  // hundredths; correct across one midnight
};

class TZQForm : public TForm {
 public:
  explicit TZQForm(TComponent* owner) : TForm(owner) {}

  std::string FCaptionCopy;
  int32_t FMaxElapsed = 0;
  TStopwatch FStopwatch;

  virtual void FormClose(TObject* sender, TCloseAction& action);
  virtual void FormCreate(TObject* sender);
  virtual void FormShow(TObject* sender);
  virtual void FormActivate(TObject* sender);
  virtual void ShowOrFocus();
  virtual std::string PlacementToText();
  virtual bool PlacementFromText(const std::string& text);
  virtual bool LoadPlacement();
  virtual void SavePlacement();
  virtual void KeepOnScreen();
  virtual int32_t Stopwatch(bool read);

  // Whether the activation check leaves the window where it is.
  bool OnScreen() const;
  // At a first start: the layout's placement moved up to show whole.
  void FitOnScreen();

 private:
  // The placement the program applied, until the activation check has seen it.
  void AwaitCheck();
  bool FAwaitingCheck = false;
  int FPlacedLeft = 0, FPlacedTop = 0;
};

inline constexpr uint32_t WM_TRAYICON = WM_USER + 1;

class TZQTrayForm : public TZQForm {
 public:
  explicit TZQTrayForm(TComponent* owner) : TZQForm(owner) {}

  std::unique_ptr<TBitmap> FTrayBitmap;
  std::unique_ptr<TIcon> FTrayIcon;
  std::unique_ptr<TImageList> FImageList;
  NOTIFYICONDATA FIconData;
  // Whether the desktop really shows the icon: only then does minimising
  // hide the window, so it can always be brought back.
  bool FIconShown = false;

  void FormClose(TObject* sender, TCloseAction& action) override;
  void FormCreate(TObject* sender) override;
  void FormShow(TObject* sender) override;
  virtual void FormDestroy(TObject* sender);
  virtual void DrawTrayBitmap(TBitmap& bitmap);
  virtual void UpdateTrayIcon();

  void AppMinimize(TObject* sender);
  void WMTrayIcon(intptr_t lParam);
  bool Perform(uint32_t msg, intptr_t wParam, intptr_t lParam) override;

 protected:
  void FillIconData(const TIcon* icon);
};

}  // namespace zq

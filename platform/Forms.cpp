// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Forms.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/Cp1252.h"
#include "platform/Errors.h"
#include "platform/StopSignals.h"

namespace zq {

// Keeps the state of the windows and of the application, and leaves what touches the desktop to a
// TBackend. Calls from the program change fields and announce the change through Notify; the
// methods beginning with User bring in what the user or the desktop did, and nearly all of them
// run handlers inside Application->Dispatch. SetupPlatform makes the two globals, AddForm creates
// a window, Run shows the first one added and hands control to the backend's loop, and
// TeardownPlatform ends it. Code that dispatches uses Application unchecked, so SetupPlatform must
// come first.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;

// ---- TForm

TForm::TForm(TComponent* owner) : TWinControl(owner) {
  // The field is written directly, so construction raises neither a Visible notification nor
  // OnShow.
  visible_ = false;
  ParentFont = false;
  Color = clBtnFace;
}

TForm::~TForm() {
  // Application may already be gone when a form outlives the platform; there is then no backend to
  // tell.
  if (Application) Application->Backend().FormDestroyed(*this);
}

void TForm::SetCaption(const std::string& c) {
  if (c == caption_) return;
  caption_ = c;
  Notify(TProp::Caption);
}

void TForm::SetWindowState(TWindowState s) {
  if (s == windowState_) return;
  windowState_ = s;
  Notify(TProp::WindowState);
}

TPoint TForm::ClientToScreen(TPoint p) const {
  return Application->Backend().ClientToScreen(*this, p);
}

void TForm::SetBounds(int left, int top, int width, int height) {
  // Lowered first: the desktop would hold the window at the old limit.
  LimitMinClientSize(width, height);
  // Compared before the base call overwrites width_ and height_. A pure move raises no OnResize.
  const bool sized = width != width_ || height != height_;
  TWinControl::SetBounds(left, top, width, height);
  if (sized && created_) RaiseResize();
}

void TForm::SetMinClientSize(int width, int height) {
  // The minimum can never exceed the present client area: with a client width of 300, asking for
  // 400 gives 300 and asking for -5 gives 0. The inner max keeps the upper bound from falling
  // below 0, which std::clamp does not allow.
  minClientWidth_ = std::clamp(width, 0, std::max(0, ClientWidth()));
  minClientHeight_ = std::clamp(height, 0, std::max(0, ClientHeight()));
  Notify(TProp::Constraints);
}

// Takes outer sizes and only ever lowers the minimum. With a frame of 4 on each side, a width of
// 200 leaves 192 for the client, so a minimum of 250 becomes 192. Nothing is announced when both
// minimums already fit.
void TForm::LimitMinClientSize(int width, int height) {
  const int w = std::max(0, width - frame_.Left - frame_.Right);
  const int h = std::max(0, height - frame_.Top - frame_.Bottom);
  if (minClientWidth_ <= w && minClientHeight_ <= h) return;
  minClientWidth_ = std::min(minClientWidth_, w);
  minClientHeight_ = std::min(minClientHeight_, h);
  Notify(TProp::Constraints);
}

void TForm::RaiseResize() {
  if (OnResize) OnResize(this);
}

void TForm::SetActiveControl(TWinControl* c) {
  if (c == activeControl_) return;
  activeControl_ = c;
  Notify(TProp::Focus);
}

// The field changes before any handler runs, so a nested Show returns at once. OnShow comes with
// each change to visible once the form is created; the extra OnResize comes only with the first of
// them.
void TForm::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  Notify(TProp::Visible);
  if (!v || !created_) return;
  if (OnShow) OnShow(this);
  // The desktop sizes the window as it first puts it on the screen.
  if (!everShown_) {
    everShown_ = true;
    RaiseResize();
  }
}

void TForm::Show() { SetVisible(true); }
void TForm::Hide() { SetVisible(false); }

// OnCloseQuery can refuse outright, then OnClose picks the action, with hiding as the default.
// caNone leaves everything as it was, the application included; after any other action, closing
// the main window also terminates the application.
void TForm::Close() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  if (!canClose) return;
  TCloseAction action = TCloseAction::caHide;
  if (OnClose) OnClose(this, action);
  if (action == TCloseAction::caNone) return;
  if (Application && Application->MainForm() == this) Application->Terminate();
  if (action == TCloseAction::caMinimize)
    SetWindowState(TWindowState::wsMinimized);
  else
    Hide();
}

bool TForm::Perform(uint32_t, intptr_t, intptr_t) { return false; }

void TForm::DoCreate() {
  Application->Dispatch([&] {
    if (OnCreate) OnCreate(this);
  });
  // Set only after OnCreate, so sizes the handler sets raise no OnResize on a form that is still
  // being built.
  created_ = true;
}

void TForm::DoDeactivate() {
  Application->Dispatch([&] {
    if (OnDeactivate) OnDeactivate(this);
  });
}

void TForm::UserKey(uint16_t key, TShiftState shift, char ch) {
  Application->Dispatch([&] {
    // A copy for the handler to change. If it becomes 0, both list navigation and the Alt+F4 close
    // are skipped; if it becomes another key, that key is used instead.
    uint16_t k = key;
    if (KeyPreview && OnKeyDown) OnKeyDown(this, k, shift);
    // Leaves only the lambda: a character that came with the key is still offered to OnKeyPress
    // below.
    if (k == 0) return;
    if (auto* list = dynamic_cast<TListBox*>(activeControl_); list && shift == 0) {
      list->NavigateKey(k);
    }
    // The desktop's own close request, after the window has seen the key.
    if (k == VK_F4 && shift == ssAlt) Close();
  });
  if (ch == 0) return;
  Application->Dispatch([&] {
    char c = ch;
    if (KeyPreview && OnKeyPress) OnKeyPress(this, c);
  });
}

void TForm::UserClose() {
  Application->Dispatch([&] { Close(); });
}

void TForm::UserMove(int left, int top) {
  Application->Dispatch([&] { SetBounds(left, top, width_, height_); });
}

void TForm::UserResize(int width, int height) {
  Application->Dispatch([&] {
    // Here the minimum wins over the requested size, while a SetBounds from the program lowers the
    // minimum instead. With a minimum client width of 300 and a frame of 4 on each side, dragging
    // to 250 gives 308, which SetBounds then accepts without touching the minimum.
    width = std::max(width, minClientWidth_ + frame_.Left + frame_.Right);
    height = std::max(height, minClientHeight_ + frame_.Top + frame_.Bottom);
    SetBounds(left_, top_, width, height);
  });
}

void TForm::UserMinimize() {
  Application->Dispatch([&] {
    // The main window goes through the application, so that minimized_ is set and OnMinimize runs;
    // UserRestore relies on that flag.
    if (Application->MainForm() == this)
      Application->Minimize();
    else
      SetWindowState(TWindowState::wsMinimized);
  });
}

void TForm::UserMaximize() {
  Application->Dispatch([&] {
    if (windowState_ == TWindowState::wsMaximized) return;
    SetWindowState(TWindowState::wsMaximized);
    // SetWindowState only notifies, so the resize has to be raised here.
    if (created_) RaiseResize();
  });
}

void TForm::UserRestore() {
  Application->Dispatch([&] {
    if (Application->MainForm() == this && Application->Minimized()) {
      Application->Restore();
      return;
    }
    // Read before the state is overwritten: only leaving the maximized state raises OnResize here.
    const bool wasMax = windowState_ == TWindowState::wsMaximized;
    SetWindowState(TWindowState::wsNormal);
    if (wasMax && created_) RaiseResize();
  });
}

void TForm::UserFocus(TWinControl* control) { SetActiveControl(control); }

void TForm::UserFrame(const TFrameExtents& frame) {
  Application->Dispatch([&] {
    if (frame == frame_) return;
    frame_ = frame;
    // The same outer bounds around another client area.
    LimitMinClientSize(width_, height_);
    // With an outer width of 400, a frame going from 4 to 10 on each side shrinks the client from
    // 392 to 380, so the children need a new layout although width_ has not changed.
    Realign();
    Notify(TProp::Bounds);
    if (created_) RaiseResize();
  });
}

// ---- notification icon

void SetTip(NOTIFYICONDATA& data, const std::string& tip) {
  std::memset(data.szTip, 0, sizeof data.szTip);
  // Copies at most one byte less than the array holds; the zeros written above then end the text
  // even when it is cut.
  std::memcpy(data.szTip, tip.data(), std::min(tip.size(), sizeof data.szTip - 1));
}

TPoint TBackend::ClientToScreen(const TForm& form, TPoint p) {
  return {form.Left() + form.Frame().Left + p.X, form.Top() + form.Frame().Top + p.Y};
}

int TBackend::TextWidth(const TControl& control, const std::string& text) {
  // Characters three fifths as wide as high, and a margin either side.
  const int pitch = (control.Font.PixelHeight() * 3 + 4) / 5;
  // The pitch is rounded up: a pixel height of 16 gives (48 + 4) / 5 = 10, so five characters
  // measure 58.
  return static_cast<int>(text.size()) * pitch + 8;
}

// A backend that watches keeps the handler: it is taken by value.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void TBackend::WatchInput(int, std::function<void()>) {}
void TBackend::UnwatchInput(int) {}
void TBackend::EndSession(TApplication& app) { app.UserEndSession(); }
// Runs the task at once, before this call returns.
void TBackend::AfterShown(std::function<void()> task) { task(); }

// ---- TApplication

TApplication::TApplication(TBackend& backend) : TComponent(nullptr), backend_(backend) {}

// Done in the destructor's body, while backend_ is still alive: the destructor of an owned form
// calls it through Application.
TApplication::~TApplication() { DestroyComponents(); }

void TApplication::AddForm(TForm* form) {
  // Set before DoCreate, so an OnCreate handler already finds its main form. The backend hears of
  // the form only after that handler.
  if (!mainForm_) mainForm_ = form;
  form->DoCreate();
  backend_.FormCreated(*form);
}

TSingleInstance::TResult TApplication::ClaimInstance(const std::string& key) {
  auto claim = std::make_unique<TSingleInstance>(key);
  const TSingleInstance::TResult result = claim->Claim();
  // Copied out first, because a claim that did not succeed is destroyed on return.
  instanceProblem_ = claim->Problem();
  if (result == TSingleInstance::TResult::Claimed) instance_ = std::move(claim);
  return result;
}

void TApplication::CatchStopSignals() {
  const int fd = stopsignals::Install();
  if (fd < 0) return;
  backend_.WatchInput(fd, [this] {
    // Runs from the backend's input watch, so ending the session is ordinary event code. A wake-up
    // with no signal to take does nothing.
    if (stopsignals::Take() != 0) backend_.EndSession(*this);
  });
}

void TApplication::Run() {
  if (mainForm_) Dispatch([&] { mainForm_->Show(); });
  // Knocks wait until the window is there to show.
  const int knocks = instance_ ? instance_->ListenFd() : -1;
  // terminated_ is tested because showing the main window runs handlers that may already have
  // ended the application.
  if (knocks >= 0 && !terminated_)
    backend_.WatchInput(knocks, [this] { instance_->Answer([this] { UserStartedAgain(); }); });
  backend_.Run(*this);
  if (knocks >= 0) backend_.UnwatchInput(knocks);
  // Dropped only after the watch has ended, since the watch's callback uses instance_.
  instance_.reset();
}

void TApplication::Minimize() {
  minimized_ = true;
  if (mainForm_) mainForm_->SetWindowState(TWindowState::wsMinimized);
  if (OnMinimize) OnMinimize(this);
}

void TApplication::Restore() {
  if (!minimized_) return;
  minimized_ = false;
  if (mainForm_) mainForm_->SetWindowState(TWindowState::wsNormal);
}

void TApplication::BringToFront() {
  if (mainForm_) backend_.BringToFront(*mainForm_);
}

namespace {

void ToStandardError(const std::string& caption, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", cp1252::ToUtf8(caption).c_str(), cp1252::ToUtf8(text).c_str());
  std::fflush(stderr);
}

}  // namespace

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags) {
  // No dialog opens while the session ends: the text goes to standard error and 0 comes back
  // without waiting for a button. Errors reported by HandleException take this way too.
  if (endingSession_) {
    ToStandardError(caption, text);
    return 0;
  }
  return backend_.MessageBox(text, caption, flags);
}

void TApplication::ShowInformation(const std::string& text) {
  if (endingSession_) return ToStandardError(Title, text);
  // The main window is deactivated when the dialog takes its focus, so
  // what the deactivation reports opens over the dialog, not before it.
  TForm* main = mainForm_ && mainForm_->Showing() ? mainForm_ : nullptr;
  backend_.InfoDialog(Title, text, [main] {
    if (main) main->DoDeactivate();
  });
}

void TApplication::AfterShown(std::function<void()> task) {
  backend_.AfterShown([this, task = std::move(task)] { Dispatch(task); });
}

void TApplication::HandleException(const std::exception& e) {
  MessageBox(ErrorBoxText(e.what()), Title, MB_OK | MB_ICONHAND);
}

void TApplication::HandleUnknownException() {
  MessageBox("Unknown error.", Title, MB_OK | MB_ICONHAND);
}

void TApplication::UserActivate() {
  Dispatch([&] {
    if (OnActivate) OnActivate(this);
  });
}

void TApplication::UserEndSession() {
  if (endingSession_ || terminated_) return;
  // Set before the handler runs, so that its message boxes already go to standard error and a
  // second request returns above.
  endingSession_ = true;
  Dispatch([&] {
    if (OnEndSession) OnEndSession(this);
  });
  Terminate();
}

void TApplication::UserStartedAgain() {
  if (endingSession_ || terminated_) return;
  Dispatch([&] {
    if (OnStartedAgain) OnStartedAgain(this);
  });
}

void TApplication::UserTrayMouse(int mouseMessage) {
  // Mouse messages count only while the icon is shown and names a window to receive them.
  if (!iconShown_ || !iconData_.hWnd) return;
  TForm* form = iconData_.hWnd;
  const uint32_t msg = iconData_.uCallbackMessage;
  const uint32_t id = iconData_.uID;
  Dispatch([&] { form->Perform(msg, id, mouseMessage); });
}

bool TApplication::NotifyIcon(uint32_t message, const NOTIFYICONDATA& data) {
  const bool ok = backend_.NotifyIcon(message, data);
  if (!ok) return false;
  if (message == NIM_ADD || message == NIM_MODIFY) {
    iconShown_ = true;
    // Recorded only once the backend has accepted it, and replaced as a whole: a NIM_MODIFY must
    // fill in hWnd, uID and uCallbackMessage again, or UserTrayMouse loses its target.
    iconData_ = data;
  } else if (message == NIM_DELETE) {
    iconShown_ = false;
  }
  return true;
}

// ---- globals and services

int TScreen::Width() const { return Application->Backend().ScreenWidth(); }
int TScreen::Height() const { return Application->Backend().ScreenHeight(); }
TRect TScreen::WorkAreaRect() const { return Application->Backend().WorkArea(); }

void SetupPlatform(TBackend& backend) {
  // Makes a repeated call start afresh. The backend must outlive the application, whose forms
  // still call it while they are destroyed.
  TeardownPlatform();
  Application = new TApplication(backend);
  Screen = new TScreen;
}

void TeardownPlatform() {
  delete Application;
  // Cleared after the delete, not before: the destructors of owned forms test this pointer to
  // reach the backend.
  Application = nullptr;
  delete Screen;
  Screen = nullptr;
}

std::string ClipboardText() { return Application->Backend().ClipboardText(); }
void SetClipboardText(const std::string& text) { Application->Backend().SetClipboardText(text); }

bool Shell_NotifyIcon(uint32_t message, const NOTIFYICONDATA* data) {
  if (!Application || !data) return false;
  return Application->NotifyIcon(message, *data);
}

void GetLocalTime(TSystemTime& t) { Application->Backend().LocalTime(t); }

std::string DocumentsFolder() { return Application->Backend().DocumentsFolder(); }

void SystemLocalTime(TSystemTime& t) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  t.wHour = static_cast<uint16_t>(local.tm_hour);
  t.wMinute = static_cast<uint16_t>(local.tm_min);
  t.wSecond = static_cast<uint16_t>(local.tm_sec);
  // Whole milliseconds, rounded down: 999999999 ns gives 999, never 1000.
  t.wMilliseconds = static_cast<uint16_t>(ts.tv_nsec / 1000000);
  // tm counts years from 1900 and months from 0, so 126 and 0 mean January 2026.
  t.wYear = static_cast<uint16_t>(local.tm_year + 1900);
  t.wMonth = static_cast<uint16_t>(local.tm_mon + 1);
  t.wDay = static_cast<uint16_t>(local.tm_mday);
}

bool TBackend::EditLine(TListBox&, int, std::string&) { return false; }

void TBackend::ShowProgress(const std::string&, int) {}

}  // namespace zq

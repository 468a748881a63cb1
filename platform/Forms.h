// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Forms, the application object, the screen and the services the program
// asks of its desktop: message boxes, the information dialog, the
// clipboard, the notification icon and the local time.
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Components.h"
#include "platform/SingleInstance.h"

namespace zq {

class TApplication;
class TSaveDialog;
class TPrintDialog;

struct TFrameExtents {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TFrameExtents&) const = default;
};

class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  // The frame of a sizeable window, assumed until the desktop tells the one
  // it drew (and kept where it draws none).
  static constexpr int FrameLeft = 8, FrameRight = 8, FrameTop = 31, FrameBottom = 8;
  // The outer frame around the client area, in pixels. Left, Top, Width and
  // Height are the frame's; the client area is what lies inside it.
  const TFrameExtents& Frame() const { return frame_; }

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& c);
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState s);
  bool KeyPreview = false;
  bool ShowHint = false;
  int ClientWidth() const override { return width_ - frame_.Left - frame_.Right; }
  int ClientHeight() const override { return height_ - frame_.Top - frame_.Bottom; }
  // The smallest client area the user may drag the window to (0: no
  // limit). It limits the user only: never larger than the client area the
  // program last gave the window, which stays as given.
  void SetMinClientSize(int width, int height);
  int MinClientWidth() const { return minClientWidth_; }
  int MinClientHeight() const { return minClientHeight_; }
  TPoint ClientToScreen(TPoint p) const;
  void SetBounds(int left, int top, int width, int height) override;

  TWinControl* ActiveControl() const { return activeControl_; }
  void SetActiveControl(TWinControl* c);

  // Visible and showing: the window is on the screen (or minimised).
  bool Showing() const { return visible_; }
  void SetVisible(bool v) override;
  void Show();
  void Hide();
  // Asks the close query, then runs the close event; a fault in either
  // passes to the caller and leaves the window open.
  void Close();

  TNotifyEvent OnCreate, OnShow, OnResize, OnDeactivate;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;

  // A window message (the notification icon's callback). True when handled.
  virtual bool Perform(uint32_t msg, intptr_t wParam, intptr_t lParam);

  // Raised by the application once the object is whole.
  void DoCreate();
  void DoDeactivate();

  // User actions, each one event through the application's error handler.
  // ch 0: the key makes no character.
  void UserKey(uint16_t key, TShiftState shift, char ch);
  void UserClose();
  void UserMove(int left, int top);
  void UserResize(int width, int height);
  void UserMinimize();
  void UserMaximize();
  void UserRestore();
  void UserFocus(TWinControl* control);
  // The desktop drew this frame: the outer bounds stay, the client area
  // inside them follows.
  void UserFrame(const TFrameExtents& frame);

  bool Created() const { return created_; }

 private:
  void RaiseResize();
  // Down to the client area of this outer size, where it is smaller.
  void LimitMinClientSize(int width, int height);
  std::string caption_;
  TWindowState windowState_ = TWindowState::wsNormal;
  TWinControl* activeControl_ = nullptr;
  TFrameExtents frame_{FrameLeft, FrameTop, FrameRight, FrameBottom};
  int minClientWidth_ = 0, minClientHeight_ = 0;
  bool created_ = false;
  bool everShown_ = false;
};

// A record for the notification-icon service, as the desktop expects it.
struct NOTIFYICONDATA {
  uint32_t cbSize = 0;
  TForm* hWnd = nullptr;
  uint32_t uID = 0;
  uint32_t uFlags = 0;
  uint32_t uCallbackMessage = 0;
  const TIcon* hIcon = nullptr;
  char szTip[64] = {};
};
inline constexpr uint32_t NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2;
inline constexpr uint32_t NIF_MESSAGE = 1, NIF_ICON = 2, NIF_TIP = 4;
// Copies a tip into the record's field: at most 63 characters and a zero.
void SetTip(NOTIFYICONDATA& data, const std::string& tip);

// What a desktop gives the layer. The headless backend holds state only;
// the Qt backend shows it in real windows.
class TBackend {
 public:
  virtual ~TBackend() = default;
  virtual int ScreenWidth() = 0;
  virtual int ScreenHeight() = 0;
  // The part of the screen that panels and task bars leave to windows.
  virtual TRect WorkArea() { return {0, 0, ScreenWidth(), ScreenHeight()}; }
  // Modal; IDOK or IDCANCEL, 0 when no box could be shown.
  virtual int MessageBox(const std::string& text, const std::string& caption, int flags) = 0;
  // Modal. focused runs once the dialog has taken the keyboard focus from
  // the program's window, at the latest before the dialog returns.
  virtual void InfoDialog(const std::string& caption, const std::string& text,
                          const std::function<void()>& focused) = 0;
  virtual std::string ClipboardText() = 0;  // EClipboardError when unavailable
  virtual void SetClipboardText(const std::string& text) = 0;
  virtual bool NotifyIcon(uint32_t message, const NOTIFYICONDATA& data) = 0;
  virtual void LocalTime(TSystemTime& t) = 0;
  // Modal: returns when the menu has closed (after the chosen item's click).
  virtual void Popup(TPopupMenu& menu, int x, int y) = 0;
  // A form has been created: give it and its controls peers.
  virtual void FormCreated(TForm& form) = 0;
  virtual void FormDestroyed(TForm& form) = 0;
  // Runs the message loop until the application terminates.
  virtual void Run(TApplication& app) = 0;
  virtual void BringToFront(TForm& form) = 0;
  virtual TPoint ClientToScreen(const TForm& form, TPoint p);
  // The client width a control needs to show text whole on one line at its
  // font: frame, margins and a list's scroll bar included. By default, as a
  // fixed-pitch font of that height is drawn.
  virtual int TextWidth(const TControl& control, const std::string& text);
  // Modal file and print dialogs (platform/Dialogs.h): false when cancelled.
  // A print dialog accepted prints its pages before it returns.
  virtual bool SaveDialog(TSaveDialog& dialog) = 0;
  virtual bool PrintDialog(TPrintDialog& dialog) = 0;
  // Where the user keeps documents; the home folder where there is none.
  virtual std::string DocumentsFolder() = 0;
  // Modal: an editor over a line of the list, holding text, which takes
  // what the entry line takes (digits, a point or comma, a leading minus).
  // True with the edited text when the user applied it; false when
  // cancelled, and where there is no editor.
  virtual bool EditLine(TListBox& list, int line, std::string& text);
  // A long piece of work's progress, 0 to 100, with what it is; a percent
  // below 0 ends it. By default nothing is shown.
  virtual void ShowProgress(const std::string& text, int percent);
  // ready runs in the event loop each time fd is readable. The headless
  // backend has no loop and watches nothing.
  virtual void WatchInput(int fd, std::function<void()> ready);
  virtual void UnwatchInput(int fd);
  // Ends the session as soon as the program may: a backend first closes
  // the boxes and menus it has open.
  virtual void EndSession(TApplication& app);
  // Runs the task once the main form's window is on the screen and drawn
  // (at once when it has been), tasks in the order given. By default at once.
  virtual void AfterShown(std::function<void()> task);
};

class TApplication : public TComponent {
 public:
  explicit TApplication(TBackend& backend);
  ~TApplication() override;

  std::string Title;
  TIcon Icon;
  TForm* MainForm() const { return mainForm_; }
  TBackend& Backend() const { return backend_; }

  TNotifyEvent OnActivate, OnMinimize;
  // The session ends (logout, a termination signal, the display gone): the
  // program saves and ends now. Raised once; the program ends after it
  // whatever the handler managed.
  TNotifyEvent OnEndSession;
  // The program was started again for the same files (see ClaimInstance).
  TNotifyEvent OnStartedAgain;

  // Constructs the form, then raises its create event: the handlers of the
  // derived window run on a whole object. A fault in the create handler is
  // reported and creation goes on.
  template <class T>
  void CreateForm(T*& ref) {
    auto* form = new T(this);
    ref = form;
    AddForm(form);
  }

  // One running copy per key (the path of the file the program works on).
  // Claimed: this is the copy; from Run on, a later start raises
  // OnStartedAgain here. Handed: the running copy was asked to show itself,
  // and this one should end without touching the files.
  TSingleInstance::TResult ClaimInstance(const std::string& key);
  // Why the last claim was Unavailable.
  const std::string& InstanceProblem() const { return instanceProblem_; }
  // SIGTERM, SIGHUP and SIGINT end the session through the event loop.
  void CatchStopSignals();

  // Runs the message loop; when it ends, the claim is given up at once, so
  // that a start right after the close finds no copy that is still ending.
  void Run();
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  void Minimize();
  void Restore();
  bool Minimized() const { return minimized_; }
  void BringToFront();
  int MessageBox(const std::string& text, const std::string& caption, int flags);
  // The platform's information dialog: another form of the program, so the
  // active window is deactivated while it is shown.
  void ShowInformation(const std::string& text);
  // Work that can wait until the main window is on the screen: it runs,
  // through the error handler, once the window has been shown and drawn
  // (the headless backend runs it at once). Nothing given here delays the
  // first window.
  void AfterShown(std::function<void()> task);

  // The top-level error handler: the fault's message in a box captioned
  // with the title, a full stop added after a letter or digit.
  void HandleException(const std::exception& e);
  void HandleUnknownException();
  template <class F>
  void Dispatch(F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      HandleException(e);
    } catch (...) {
      HandleUnknownException();
    }
  }

  // User actions.
  void UserActivate();
  void UserTrayMouse(int mouseMessage);
  void UserEndSession();
  void UserStartedAgain();

  // The notification icon, as the service holds it.
  bool IconShown() const { return iconShown_; }
  const NOTIFYICONDATA& IconData() const { return iconData_; }
  bool NotifyIcon(uint32_t message, const NOTIFYICONDATA& data);
  // The service has dropped an icon it took: the desktop turned out to have
  // no notification area.
  void IconRefused() { iconShown_ = false; }

 private:
  void AddForm(TForm* form);
  TBackend& backend_;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  bool minimized_ = false;
  bool iconShown_ = false;
  // While the session ends nobody may be there to answer: boxes are written
  // to the standard error instead, and answer 0.
  bool endingSession_ = false;
  NOTIFYICONDATA iconData_;
  std::unique_ptr<TSingleInstance> instance_;
  std::string instanceProblem_;
};

class TScreen {
 public:
  int Width() const;
  int Height() const;
  TRect WorkAreaRect() const;
};

// The globals the program reaches its desktop through. SetupPlatform makes
// them over a backend; TeardownPlatform frees them (forms included).
extern TApplication* Application;
extern TScreen* Screen;
void SetupPlatform(TBackend& backend);
void TeardownPlatform();

std::string ClipboardText();
void SetClipboardText(const std::string& text);
bool Shell_NotifyIcon(uint32_t message, const NOTIFYICONDATA* data);
void GetLocalTime(TSystemTime& t);
// The system's own time of day and date, for backends.
void SystemLocalTime(TSystemTime& t);
// The user's documents folder (file-system bytes, no trailing separator).
std::string DocumentsFolder();

}  // namespace zq

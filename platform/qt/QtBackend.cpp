// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The Qt 6 Widgets backend.
//
// What it realises:
// - forms: a top-level window whose client area is the form's client area
//   (outer size = client + the form's frame); caption, bounds, smallest size,
//   window state, visibility and focus follow the form; the user's move,
//   resize, minimise, maximise, restore, close button and focus changes go
//   back through the form's User* calls (the close request is the form's
//   to decide)
// - controls: panels and the grid as plain areas, edits as read-only line
//   edits; a line too wide for its place drawn without its padding blanks,
//   then cut with "…" at the end the component names, its whole text the
//   tip; the list box as a scroll area that paints the rows in view
//   straight from its lines (no copy, no per-line layout; uniform rows;
//   selection, top line and row height both ways; mouse presses, double
//   clicks, dragging and the wheel through the list box's calls)
// - fonts: the named font where installed, else the system's fixed-pitch
//   font, at the same pixel height; the width a text needs in a control
//   measured with it, the control's frame, margins and scroll bar
// - keys: every key press on a form's window reaches the form first, as a
//   virtual key code with Shift/Alt/Ctrl and its Windows-1252 character
// - popup menu: built from the items at each opening, access letters,
//   shortcut labels, separators, submenus, check marks, radio items in
//   exclusive groups; centred horizontally on the point; the chosen item
//   clicked after it closes
// - message boxes and the information dialog: modal, over the main window,
//   plain text, OK or OK and Cancel (Esc and the close button answer Cancel);
//   once the last box, menu or dialog has closed, the main window takes back
//   a keyboard that nobody has (X11 without a window manager)
// - clipboard: the desktop's, as text, converted at the edge; a character
//   without a 1252 form becomes its nearest ("-", " ") or "?"
// - notification icon: the desktop's tray icon with the program's icon and
//   tip; left press and right press reported to the form; refused where
//   the desktop has no notification area. An icon asked for before the
//   main window is drawn is taken, and put up once it is: finding the
//   notification area may wait on the desktop's message bus. Where there
//   is none after all, the application hears so (IconRefused)
// - work after the start: run once the main window has been drawn
// - screen readers: controls named by their AccessibleName, the form as a
//   frame, the list box as a list of its rows with their text and
//   selection; a written or added row, a moved selection and the focus on
//   a row are told as they happen
// - save dialog: the desktop's, with the program's file types; the
//   extension follows the type chosen
// - print dialog: the desktop's, with a page range; printing to a PDF file
//   where no printer is installed; pages printed whole lines at a time, a
//   progress dialog that cancels (QtPrint.cpp)
// - documents folder: the desktop's, else the home folder
// - the frame: the one the window manager drew (asked of the X11 display,
//   or Qt's own decorations), the layer's guess until then; a maximised
//   state is taken from the display as the new size arrives
// - application activation, screen size and work area, local time, bring
//   to front (on Wayland a minimised window is mapped anew: the compositor
//   may offer no other way back)
// - the event loop runs until the application terminates; it watches the
//   descriptors the layer gives it
// - the end of the session: the session manager's quit, a termination
//   signal (after the open boxes and menus are closed) and the display
//   server going away; in the last case the peers are dropped first, so
//   that the close path writes the files without a word to the display,
//   and the process then ends at once
#include "platform/qt/QtBackend.h"

#include <unistd.h>

#include <QAbstractScrollArea>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QIconEngine>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleOption>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/Errors.h"
#include "platform/qt/QtAccess.h"
#include "platform/qt/QtKeys.h"
#include "platform/qt/QtPeers.h"
#include "platform/qt/QtPrint.h"
#include "platform/qt/QtText.h"
#include "platform/qt/QtX11.h"

namespace zq {

using qt::ToQString;

namespace {
void WatchMessages(QtMsgType type, const QMessageLogContext& context, const QString& text);
void AtExit();
}  // namespace

class QtBackend::Impl : public QObject {
 public:
  Impl() {
    current = this;
    auto* app = qApp;
    qt::InstallAccessibility();
    // The program ends when its main form closes, not with its last window.
    QApplication::setQuitOnLastWindowClosed(false);
    app->installEventFilter(this);
    previousHandler = qInstallMessageHandler(WatchMessages);
    static bool atExit = std::atexit(AtExit) == 0;
    (void)atExit;
    connect(app, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState s) {
      if (s == Qt::ApplicationActive) qt::UserAction([] { Application->UserActivate(); });
    });
    connect(app, &QApplication::focusChanged, this, [](QWidget*, QWidget* now) {
      if (qt::ApplyGuard::Active() || !now) return;
      auto* control = dynamic_cast<TWinControl*>(QtBackend::ControlOf(now));
      if (!control) return;
      TForm* form = control->ParentForm();
      if (form && form->ActiveControl() != control)
        qt::UserAction([&] { form->UserFocus(control); });
    });
  }
  ~Impl() override {
    qInstallMessageHandler(previousHandler);
    qApp->removeEventFilter(this);
    for (auto& [fd, notifier] : watched) delete notifier;
    delete tray;
    current = nullptr;
  }

  // Every key press on a form's window goes to the form, whichever of its
  // widgets has the focus; the widgets never see a key.
  bool eventFilter(QObject* o, QEvent* e) override {
    const QEvent::Type type = e->type();
    // The session manager's end of the session (and any other request to
    // quit) runs the close path; Qt alone would end the loop without it.
    if (type == QEvent::Quit && o == qApp) {
      if (Application && !Application->Terminated()) {
        Application->Backend().EndSession(*Application);
        return true;
      }
      return false;
    }
    if ((type == QEvent::Paint || type == QEvent::Show) && !mainDrawn) NoteMainWindow(o, type);
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    auto* w = qobject_cast<QWidget*>(o);
    auto* window = w ? dynamic_cast<qt::FormWindow*>(w->window()) : nullptr;
    if (!window || !Application) return false;
    if (type == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      const qt::QtKeyStroke s = qt::TranslateKey(k->key(), k->modifiers(), k->text());
      TForm& form = window->Form();
      qt::UserAction([&] { form.UserKey(s.vk, s.shift, s.ch); });
    }
    return true;
  }

  // The one backend there is: Qt's message handler and the exit hook carry
  // no pointer to it.
  static Impl* current;

  bool running = false;  // QtBackend::Run's event loop is running
  int modal = 0;         // boxes, menus and dialogs open, each with a loop of its own
  std::unique_ptr<QProgressDialog> progress;  // a long correction's
  // Once the display has gone nothing may reach it: Qt ends the process on
  // the next call that does.
  std::atomic<bool> displayGone{false};
  std::mutex goneMutex;
  std::condition_variable goneDone;
  bool goneSaved = false;
  QtMessageHandler previousHandler = nullptr;

  // What waits until the main window has been drawn (AfterShown); a window
  // never drawn, started minimised, gets it a moment after it was shown.
  std::vector<std::function<void()>> afterShown;
  bool mainDrawn = false;
  bool drawnQueued = false;
  int start = 0;  // a new main window starts anew: a late timer of the last one is stale
  static constexpr int kUndrawnMs = 500;

  void NoteMainWindow(QObject* o, QEvent::Type type) {
    TForm* main = Application ? Application->MainForm() : nullptr;
    QWidget* window = main ? QtBackend::WidgetOf(*main) : nullptr;
    auto* w = window && o->isWidgetType() ? static_cast<QWidget*>(o) : nullptr;
    // The window's own area may be all under its controls: theirs is its paint.
    if (!w || (type == QEvent::Show ? w != window : w->window() != window)) return;
    // Run from the loop: the paint in hand and its flush to the screen first.
    const int now = start;
    if (type == QEvent::Show) {
      QTimer::singleShot(kUndrawnMs, this, [this, now] { MainDrawn(now); });
    } else if (!drawnQueued) {
      drawnQueued = true;
      QTimer::singleShot(0, this, [this, now] { MainDrawn(now); });
    }
  }
  void MainDrawn(int of) {
    if (of != start || mainDrawn) return;
    // Not inside a box's or a menu's loop: what runs may open windows of its own.
    if (modal > 0) {
      QTimer::singleShot(50, this, [this, of] { MainDrawn(of); });
      return;
    }
    mainDrawn = true;
    const std::vector<std::function<void()>> tasks = std::move(afterShown);
    afterShown.clear();
    for (const auto& task : tasks) task();
  }
  void NewStart() {
    ++start;
    afterShown.clear();
    mainDrawn = false;
    drawnQueued = false;
    pendingIcon.reset();
  }

  QSystemTrayIcon* tray = nullptr;
  // Taken before the main window was drawn; put up once it has been.
  std::optional<NOTIFYICONDATA> pendingIcon;
  std::map<int, QSocketNotifier*> watched;
  // The window manager's frame arrives after the window is on the screen.
  qt::X11FrameWatch frames{[](unsigned long id) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* f = dynamic_cast<qt::FormWindow*>(w);
      if (f && f->internalWinId() == id) f->UpdateFrame();
    }
  }};
};

QtBackend::Impl* QtBackend::Impl::current = nullptr;

namespace {

using Impl = QtBackend::Impl;

bool LoopRunning() { return Impl::current && Impl::current->running; }

void RegainKeyboard();

// Held while a loop of a box, menu or dialog of ours runs, so that the end of
// the session closes it before the close path runs. When the last one has
// closed, the main window takes the keyboard back if nobody has it.
struct ModalLoop {
  ModalLoop() : impl(Impl::current) {
    if (impl) ++impl->modal;
  }
  ~ModalLoop() {
    if (impl && --impl->modal == 0) RegainKeyboard();
  }
  ModalLoop(const ModalLoop&) = delete;
  ModalLoop& operator=(const ModalLoop&) = delete;
  Impl* impl;
};

// ---- the display going away

bool OnMainThread() { return qApp && QThread::currentThread() == qApp->thread(); }

void DropPeers(TComponent& c) {
  if (auto* control = dynamic_cast<TControl*>(&c)) control->Peer = nullptr;
  if (auto* list = dynamic_cast<TListBox*>(&c)) list->ItemsView = nullptr;
  for (TComponent* child : c.Components()) DropPeers(*child);
}

// On the main thread: the close path on the components alone, then the end.
void EndWithoutDisplay() {
  static bool ending = false;
  if (ending) return;
  ending = true;
  if (Application) {
    DropPeers(*Application);
    Application->UserEndSession();
  }
  if (Impl* impl = Impl::current) {
    {
      std::lock_guard<std::mutex> lock(impl->goneMutex);
      impl->goneSaved = true;
    }
    impl->goneDone.notify_all();
  }
  std::fflush(nullptr);
  ::_exit(1);
}

void DisplayGone() {
  Impl* impl = Impl::current;
  if (!impl) return;
  impl->displayGone = true;
  if (OnMainThread()) return EndWithoutDisplay();
  static std::atomic<bool> posted{false};
  if (!posted.exchange(true))
    QMetaObject::invokeMethod(
        qApp, [] { EndWithoutDisplay(); }, Qt::QueuedConnection);
  // Qt ends the process when this thread returns: the files first, unless
  // the main thread does not come to it.
  std::unique_lock<std::mutex> lock(impl->goneMutex);
  impl->goneDone.wait_for(lock, std::chrono::seconds(10), [impl] { return impl->goneSaved; });
}

// Qt reports a lost display connection in a warning and then exits (X11,
// on the main thread) or ends the process (Wayland, from its own thread).
void WatchMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (QtMessageHandler previous = Impl::current ? Impl::current->previousHandler : nullptr)
    previous(type, context, text);
  else
    std::fprintf(stderr, "%s\n", qPrintable(text));
  if (type != QtDebugMsg && type != QtInfoMsg && LoopRunning() &&
      (text.startsWith(QLatin1String("The X11 connection broke")) ||
       text.startsWith(QLatin1String("The Wayland connection broke")) ||
       text.startsWith(QLatin1String("The Wayland connection experienced a fatal error"))))
    DisplayGone();
}

// Any other exit from inside the running loop is the display's loss too.
void AtExit() {
  if (LoopRunning() && Application && !Application->Terminated() && OnMainThread()) DisplayGone();
}

}  // namespace

namespace qt {

void UserAction(const std::function<void()>& action) {
  if (!Application) return;
  Application->Dispatch(action);
  // Only a running loop may be told to end: an exit asked for with no loop
  // would end the next modal box at once.
  if (LoopRunning() && Application && Application->Terminated()) QCoreApplication::exit(0);
}

}  // namespace qt

QtBackend::QtBackend() : d_(std::make_unique<Impl>()) {}

QtBackend::~QtBackend() = default;

QWidget* QtBackend::WidgetOf(const TControl& control) {
  return dynamic_cast<QWidget*>(control.Peer);
}

TControl* QtBackend::ControlOf(const QWidget* widget) {
  auto* peer = dynamic_cast<const qt::Peer*>(widget);
  return peer ? &peer->Control() : nullptr;
}

namespace {

// The shipped sizes of an image, each read only when a size is first drawn,
// and read as the PNG it is: an icon given the files reads the head of each
// at once and tries the image plugins on it.
class ShippedIcon : public QIconEngine {
 public:
  ShippedIcon(QString name, int largest) : name_(std::move(name)) {
    for (int side : {16, 24, 32, 48, 64, 128, 256})
      if (side <= largest) sides_.push_back(side);
  }
  QIconEngine* clone() const override { return new ShippedIcon(*this); }
  QString key() const override { return QStringLiteral("zq-shipped"); }
  bool isNull() override { return sides_.empty(); }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (int side : sides_) sizes.append(QSize(side, side));
    return sizes;
  }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int want = std::min(size.width(), size.height());
    if (want <= 0 || sides_.empty()) return {};
    const int side = SideFor(want);
    return side > want ? QSize(want, want) : QSize(side, side);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    const int want = std::min(size.width(), size.height());
    if (want <= 0 || sides_.empty()) return {};
    const int side = SideFor(want);
    QPixmap& read = read_[side];
    if (read.isNull()) {
      QImageReader reader(QStringLiteral(":/%1/%1-%2.png").arg(name_).arg(side), "png");
      reader.setAutoDetectImageFormat(false);
      read = QPixmap::fromImage(reader.read());
    }
    // Never larger than asked for, as an icon's pixmap goes.
    QPixmap pm =
        side > want ? read.scaled(want, want, Qt::KeepAspectRatio, Qt::SmoothTransformation) : read;
    if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
      QStyleOption option;
      option.palette = QApplication::palette();
      pm = QApplication::style()->generatedIconPixmap(mode, pm, &option);
    }
    return pm;
  }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(rect, pixmap(rect.size() * dpr, mode, state));
  }

 private:
  // The smallest drawn at least as large, else the largest.
  int SideFor(int want) const {
    for (int side : sides_)
      if (side >= want) return side;
    return sides_.back();
  }
  QString name_;
  std::vector<int> sides_;
  std::map<int, QPixmap> read_;
};

}  // namespace

QIcon QtBackend::NamedIcon(const std::string& name, int largest) {
  return QIcon(new ShippedIcon(ToQString(name), largest));
}

namespace {

QIcon IconFor(const TIcon* icon) {
  if (icon && !icon->ResourceName.empty())
    return QtBackend::NamedIcon(icon->ResourceName, QtBackend::kWindowIconSize);
  // Nothing drawn: the application's own.
  if (!icon || icon->Image.Width() <= 0 || icon->Image.Height() <= 0)
    return QGuiApplication::windowIcon();
  const TBitmap& b = icon->Image;
  QImage img(b.Width(), b.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      const size_t i = size_t(y) * size_t(b.Width()) + size_t(x);
      const bool clear = i < icon->Mask.size() && icon->Mask[i];
      const TColor c = b.Pixel(x, y);
      img.setPixel(x, y,
                   clear ? 0u : qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    }
  }
  return QIcon(QPixmap::fromImage(img));
}

QWidget* MainWindow() {
  TForm* f = Application ? Application->MainForm() : nullptr;
  QWidget* w = f ? QtBackend::WidgetOf(*f) : nullptr;
  return w && w->isVisible() && !(w->windowState() & Qt::WindowMinimized) ? w : nullptr;
}

// Without a window manager the keyboard goes to the root window when a box
// closes, and the next key is lost. A window manager or a Wayland compositor
// passes it on itself; a keyboard another program has taken stays there.
void RegainKeyboard() {
  QTimer::singleShot(0, qApp, [] {
    Impl* impl = Impl::current;
    if (!impl || impl->modal > 0 || impl->displayGone) return;
    if (QWidget* w = MainWindow()) qt::X11TakeUnownedKeyboard(*w);
  });
}

// Runs an action once, when a window has become the active one: from the
// event loop, never inside the activation itself, since the action may open
// a box of its own.
class WhenActive : public QObject {
 public:
  WhenActive(QWidget& window, std::function<void()> action) : action_(std::move(action)) {
    if (action_) window.installEventFilter(this);
  }
  void Run() {
    if (!action_) return;
    const std::function<void()> action = std::move(action_);
    action_ = nullptr;
    action();
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::WindowActivate && action_)
      QTimer::singleShot(0, this, [this] { Run(); });
    return false;
  }

 private:
  std::function<void()> action_;
};

int RunBox(QMessageBox::Icon icon, const std::string& caption, const std::string& text,
           bool withCancel, const std::function<void()>& focused = nullptr) {
  QMessageBox box(icon, ToQString(caption), ToQString(text), QMessageBox::NoButton, MainWindow());
  box.setTextFormat(Qt::PlainText);
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  QPushButton* cancel = withCancel ? box.addButton(QMessageBox::Cancel) : nullptr;
  box.setDefaultButton(ok);
  box.setEscapeButton(cancel ? cancel : ok);
  WhenActive active(box, focused);
  {
    ModalLoop loop;
    box.exec();
  }
  // A desktop that never gave the box the focus still gets the action.
  active.Run();
  // A box with only OK answers OK however it was closed.
  return !cancel || box.clickedButton() == ok ? IDOK : IDCANCEL;
}

}  // namespace

int QtBackend::ScreenWidth() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().width() : 0;
}

int QtBackend::ScreenHeight() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 0;
}

TRect QtBackend::WorkArea() {
  QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return TBackend::WorkArea();
  const QRect a = s->availableGeometry();
  return {a.left(), a.top(), a.left() + a.width(), a.top() + a.height()};
}

int QtBackend::TextWidth(const TControl& control, const std::string& text) {
  QWidget* w = WidgetOf(control);
  if (!w) return TBackend::TextWidth(control, text);
  const QFontMetrics fm(w->font());
  const int advance = fm.horizontalAdvance(ToQString(text));
  // A line edit's hint is 17 of its characters and what lies around them.
  if (auto* edit = qobject_cast<QLineEdit*>(w))
    return advance + edit->sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
  // The list's rows: a small margin either side, and the scroll bar.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
    return advance + 4 + 2 * area->frameWidth() + area->verticalScrollBar()->sizeHint().width();
  return advance;
}

int QtBackend::MessageBox(const std::string& text, const std::string& caption, int flags) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (flags & 0xF0) {
    case MB_ICONHAND: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
    case MB_ICONASTERISK: icon = QMessageBox::Information; break;
    default: break;
  }
  return RunBox(icon, caption, text, (flags & 0xF) == MB_OKCANCEL);
}

void QtBackend::InfoDialog(const std::string& caption, const std::string& text,
                           const std::function<void()>& focused) {
  RunBox(QMessageBox::Information, caption, text, false, focused);
}

std::string QtBackend::ClipboardText() {
  QClipboard* cb = QGuiApplication::clipboard();
  if (!cb) throw EClipboardError();
  QString t = cb->text();
  // Text ends at a NUL, as the desktop's plain text does.
  const qsizetype nul = t.indexOf(QChar(0));
  if (nul >= 0) t.truncate(nul);
  return qt::FromQString(t);
}

void QtBackend::SetClipboardText(const std::string& text) {
  QClipboard* cb = QGuiApplication::clipboard();
  if (!cb) throw EClipboardError();
  cb->setText(ToQString(text));
}

bool QtBackend::NotifyIcon(uint32_t message, const NOTIFYICONDATA& data) {
  if (d_->displayGone) return false;
  std::optional<NOTIFYICONDATA>& pending = d_->pendingIcon;
  if (pending) {
    if (message == NIM_ADD) return false;
    if (message == NIM_DELETE) {
      pending.reset();
      return true;
    }
    if (message != NIM_MODIFY) return false;
    if (data.uFlags & NIF_ICON) pending->hIcon = data.hIcon;
    if (data.uFlags & NIF_TIP)
      std::copy(std::begin(data.szTip), std::end(data.szTip), pending->szTip);
    pending->uFlags |= data.uFlags & (NIF_ICON | NIF_TIP);
    return true;
  }
  if (message == NIM_ADD && !d_->tray && !d_->mainDrawn && Application && Application->MainForm()) {
    pending = data;
    d_->afterShown.push_back([this] {
      if (!d_->pendingIcon) return;
      const NOTIFYICONDATA taken = *d_->pendingIcon;
      d_->pendingIcon.reset();
      if (!NotifyIcon(NIM_ADD, taken) && Application) Application->IconRefused();
    });
    return true;
  }
  QSystemTrayIcon*& tray = d_->tray;
  auto update = [&] {
    if (data.uFlags & NIF_ICON) tray->setIcon(IconFor(data.hIcon));
    if (data.uFlags & NIF_TIP)
      tray->setToolTip(
          ToQString(std::string_view(data.szTip, strnlen(data.szTip, sizeof data.szTip))));
  };
  switch (message) {
    case NIM_ADD:
      if (tray || !QSystemTrayIcon::isSystemTrayAvailable()) return false;
      tray = new QSystemTrayIcon();
      QObject::connect(tray, &QSystemTrayIcon::activated, d_.get(),
                       [](QSystemTrayIcon::ActivationReason r) {
                         int msg = 0;
                         switch (r) {
                           case QSystemTrayIcon::Trigger: msg = WM_LBUTTONDOWN; break;
                           case QSystemTrayIcon::Context: msg = WM_RBUTTONDOWN; break;
                           case QSystemTrayIcon::DoubleClick: msg = WM_LBUTTONDBLCLK; break;
                           case QSystemTrayIcon::MiddleClick: msg = WM_MBUTTONDOWN; break;
                           default: return;
                         }
                         qt::UserAction([&] { Application->UserTrayMouse(msg); });
                       });
      update();
      tray->show();
      return true;
    case NIM_MODIFY:
      if (!tray) return false;
      update();
      return true;
    case NIM_DELETE:
      if (!tray) return false;
      delete tray;
      tray = nullptr;
      return true;
    default: return false;
  }
}

bool QtBackend::TrayIconShown() const { return d_->tray != nullptr; }

std::string QtBackend::TrayTip() const {
  return d_->tray ? qt::FromQString(d_->tray->toolTip()) : std::string();
}

void QtBackend::LocalTime(TSystemTime& t) { SystemLocalTime(t); }

namespace {

void AddItems(QMenu& menu, const TMenuItem& parent, std::map<QAction*, TMenuItem*>& actions) {
  std::map<int, QActionGroup*> groups;  // the radio items' groups, by GroupIndex
  for (TMenuItem* item : parent.Items) {
    if (item->IsLine()) {
      menu.addSeparator();
      continue;
    }
    QString text = ToQString(item->Caption);
    if (!item->Items.empty()) {
      QMenu* sub = menu.addMenu(text);
      AddItems(*sub, *item, actions);
      continue;
    }
    // Text after a tab is the shortcut column; no key is bound to it.
    const std::string label = ShortCutToText(item->ShortCut);
    if (!label.empty()) text += QLatin1Char('\t') + ToQString(label);
    QAction* a = menu.addAction(text);
    a->setCheckable(item->Checked || item->Checkable || item->RadioItem);
    a->setChecked(item->Checked);
    if (item->RadioItem) {
      // An exclusive group is what the style draws as radio items. Joined
      // after the check is set, so that each item shows the program's state.
      QActionGroup*& group = groups[item->GroupIndex];
      if (!group) group = new QActionGroup(&menu);
      group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
      group->addAction(a);
    }
    actions[a] = item;
  }
}

// On Wayland the window's place on the screen is the compositor's: Qt
// counts the window at 0,0 and would pull a menu above or left of that back
// "onto the screen". The compositor itself keeps the menu on the screen.
class PlaceOnShow : public QObject {
 public:
  PlaceOnShow(QMenu& menu, QPoint at) : at_(at) {
    if (qt::OnWayland()) menu.installEventFilter(this);
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show) static_cast<QWidget*>(o)->move(at_);
    return false;
  }

 private:
  QPoint at_;
};

}  // namespace

void QtBackend::Popup(TPopupMenu& menu, int x, int y) {
  std::map<QAction*, TMenuItem*> actions;
  QAction* chosen = nullptr;
  {
    QWidget* window = MainWindow();
    QMenu m(window);
    AddItems(m, *menu.Items, actions);
    // The point is on the program's own map of the screen. Taken through
    // the window it belongs to, it is where the user sees it, also where the
    // desktop keeps the window's real position to itself (Wayland).
    QPoint at(x, y);
    if (TForm* form = window ? dynamic_cast<TForm*>(ControlOf(window)) : nullptr)
      at = window->mapToGlobal(
          QPoint(x - form->Left() - form->Frame().Left, y - form->Top() - form->Frame().Top));
    const QPoint topLeft(at.x() - m.sizeHint().width() / 2, at.y());
    PlaceOnShow place(m, topLeft);
    {
      ModalLoop loop;
      chosen = m.exec(topLeft);
    }
    if (chosen && !actions.count(chosen)) chosen = nullptr;
  }
  // The menu has gone before the item's handler runs.
  if (chosen) actions[chosen]->Click();
}

void QtBackend::FormCreated(TForm& form) {
  QWidget* w = qt::BuildPeer(form, nullptr);
  w->setWindowIcon(IconFor(Application ? &Application->Icon : nullptr));
}

void QtBackend::FormDestroyed(TForm& form) {
  // The next main window is another start.
  if (Application && Application->MainForm() == &form) d_->NewStart();
  delete dynamic_cast<qt::FormWindow*>(form.Peer);
}

void QtBackend::AfterShown(std::function<void()> task) {
  if (d_->mainDrawn) return task();
  d_->afterShown.push_back(std::move(task));
}

void QtBackend::Run(TApplication& app) {
  if (app.Terminated()) return;
  d_->running = true;
  QApplication::exec();
  d_->running = false;
}

void QtBackend::WatchInput(int fd, std::function<void()> ready) {
  UnwatchInput(fd);
  auto* n = new QSocketNotifier(fd, QSocketNotifier::Read);
  QObject::connect(n, &QSocketNotifier::activated, d_.get(),
                   [ready = std::move(ready)] { qt::UserAction(ready); });
  d_->watched[fd] = n;
}

void QtBackend::UnwatchInput(int fd) {
  auto it = d_->watched.find(fd);
  if (it == d_->watched.end()) return;
  delete it->second;
  d_->watched.erase(it);
}

void QtBackend::EndSession(TApplication& app) {
  // The boxes and menus answer Cancel and their loops return; the session
  // ends from the main loop, where no handler is half done.
  if (d_->modal > 0) {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    QTimer::singleShot(10, d_.get(), [this, &app] { EndSession(app); });
    return;
  }
  qt::UserAction([&app] { app.UserEndSession(); });
}

void QtBackend::BringToFront(TForm& form) {
  if (auto* w = dynamic_cast<qt::FormWindow*>(form.Peer)) w->BringToFront();
}

bool QtBackend::SaveDialog(TSaveDialog& dialog) {
  ModalLoop loop;
  return qt::RunSaveDialog(dialog, MainWindow());
}

bool QtBackend::PrintDialog(TPrintDialog& dialog) {
  ModalLoop loop;  // also the progress of a long print
  return qt::RunPrintDialog(dialog, MainWindow());
}

bool QtBackend::EditLine(TListBox& list, int line, std::string& text) {
  auto* view = dynamic_cast<qt::ListWidget*>(WidgetOf(list));
  if (!view || line < 0 || line >= view->RowCount()) return false;
  ModalLoop loop;
  // A window of its own over the line, so that its keys are the editor's
  // and never the calculator's.
  QDialog editor(MainWindow(), Qt::FramelessWindowHint | Qt::Tool);
  editor.setWindowTitle(QStringLiteral("Korjaa rivi"));
  editor.setAccessibleName(QStringLiteral("Korjaa rivi"));
  auto* edit = new QLineEdit(ToQString(text), &editor);
  edit->setFont(view->font());
  edit->setAccessibleName(QStringLiteral("Korjattu luku"));
  // What the entry line takes: a leading minus, digits, one point or comma.
  edit->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("-?[0-9]*([.,][0-9]*)?")), edit));
  auto* layout = new QHBoxLayout(&editor);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(edit);
  const QRect r = view->RowRect(line);
  editor.setGeometry(QRect(view->viewport()->mapToGlobal(r.topLeft()),
                           QSize(r.width(), std::max(r.height(), edit->sizeHint().height()))));
  QObject::connect(edit, &QLineEdit::returnPressed, &editor, &QDialog::accept);
  edit->selectAll();
  edit->setFocus();
  if (editor.exec() != QDialog::Accepted) return false;
  text = qt::FromQString(edit->text());
  return true;
}

void QtBackend::ShowProgress(const std::string& text, int percent) {
  if (percent < 0) {
    d_->progress.reset();
    return;
  }
  if (!d_->progress) {
    d_->progress =
        std::make_unique<QProgressDialog>(ToQString(text), QString(), 0, 100, MainWindow());
    d_->progress->setWindowModality(Qt::WindowModal);
    d_->progress->setMinimumDuration(0);
  }
  d_->progress->setValue(std::clamp(percent, 0, 100));
  // Drawn now; what the user types waits for the work to end.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

std::string QtBackend::DocumentsFolder() { return qt::DocumentsFolder(); }

}  // namespace zq

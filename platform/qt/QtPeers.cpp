// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/qt/QtPeers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionFrame>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolTip>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>

#include "platform/qt/QtAccess.h"
#include "platform/qt/QtKeys.h"
#include "platform/qt/QtText.h"
#include "platform/qt/QtX11.h"

namespace zq::qt {

QFont FontFor(const TFont& font) {
  // A font that is not installed becomes the desktop's fixed-pitch font, so
  // that the tape's columns still line up. Looked up in the list of
  // installed families: asking for a family by name (hasFamily) runs the
  // desktop's whole set of substitution rules first.
  struct Family {
    QString name;
    bool installed;
  };
  static std::map<std::string, Family> families;
  auto it = families.find(font.Name);
  if (it == families.end()) {
    const QString name = ToQString(font.Name);
    const bool installed =
        !name.isEmpty() && QFontDatabase::families().contains(name, Qt::CaseInsensitive);
    it = families
             .emplace(
                 font.Name,
                 Family{installed ? name
                                  : QFontDatabase::systemFont(QFontDatabase::FixedFont).family(),
                        installed})
             .first;
  }
  QFont f(it->second.name);
  if (!it->second.installed) f.setStyleHint(QFont::Monospace);
  f.setPixelSize(std::max(1, font.PixelHeight()));
  return f;
}

bool OnWayland() {
  static const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  return wayland;
}

QColor ColorFor(TColor color) {
  const QPalette pal = QApplication::palette();
  if ((color & 0xFF000000u) == 0xFF000000u) {
    switch (color & 0xFFu) {
      case 5: return pal.color(QPalette::Base);
      case 8: return pal.color(QPalette::Text);
      case 15: return pal.color(QPalette::Button);
      default: return pal.color(QPalette::Window);
    }
  }
  return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

FittedLine FitLine(const QString& text, const QFontMetrics& fm, int width, Qt::TextElideMode end) {
  // No glyph is wider than maxWidth (rounded): most lines fit unmeasured.
  if (text.size() * (fm.maxWidth() + 1) <= width || fm.horizontalAdvance(text) <= width)
    return {text, {}, false, width};
  // The program pads its numbers with blanks to line them up: those go
  // first, keeping the number at the right edge.
  const QString t = text.trimmed();
  const qsizetype gap = t.lastIndexOf(QLatin1Char(' '));
  const QString head = gap < 0 ? QString() : t.left(gap).trimmed();
  const QString tail = gap < 0 ? t : t.mid(gap + 1);
  const int headWidth = head.isEmpty() ? 0 : fm.horizontalAdvance(head + QLatin1Char(' '));
  if (headWidth + fm.horizontalAdvance(tail) <= width) return {head, tail, false, width};
  // A cut number would read as another one: the cut shows.
  const QString joined = head.isEmpty() ? tail : head + QLatin1Char(' ') + tail;
  const QString shown = fm.elidedText(joined, end, width);
  if (end == Qt::ElideLeft) return {{}, shown, true, width};
  return {shown, {}, true, width};
}

void DrawFitted(QPainter& p, const QRect& r, const FittedLine& line) {
  constexpr int flags = Qt::AlignVCenter | Qt::TextSingleLine;
  if (!line.left.isEmpty()) p.drawText(r, flags | Qt::AlignLeft, line.left);
  if (!line.right.isEmpty()) p.drawText(r, flags | Qt::AlignRight, line.right);
}

namespace {

// The tip event: the whole text, where the place shows less of it.
bool TipOfCut(QEvent* e, QWidget* w, const FittedLine& shown, const QString& whole) {
  if (shown.cut)
    QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), whole, w);
  else
    QToolTip::hideText();
  return true;
}

// What every child control shares: place, visibility, state, font, colour.
void ApplyCommon(QWidget& w, const TControl& c, TProp prop, QPalette::ColorRole background) {
  switch (prop) {
    case TProp::Bounds:
      w.setGeometry(c.Left(), c.Top(), std::max(0, c.Width()), std::max(0, c.Height()));
      break;
    case TProp::Visible: w.setVisible(c.Visible()); break;
    case TProp::Enabled: w.setEnabled(c.Enabled()); break;
    case TProp::Font: w.setFont(FontFor(c.Font)); break;
    case TProp::Color: {
      QPalette pal = w.palette();
      pal.setColor(background, ColorFor(c.Color));
      w.setPalette(pal);
      break;
    }
    default: break;
  }
}

void ApplyAll(Peer& peer) {
  for (TProp p : {TProp::Bounds, TProp::Enabled, TProp::Font, TProp::Color, TProp::Text,
                  TProp::Caption, TProp::WindowState, TProp::ItemHeight, TProp::Items,
                  TProp::ItemIndex, TProp::TopIndex, TProp::Visible, TProp::Focus}) {
    peer.PropChanged(peer.Control(), p);
  }
}

}  // namespace

// ---- the form

FormWindow::FormWindow(TForm& form) : QWidget(nullptr), Peer(form), form_(form) {
  setAutoFillBackground(true);
  setFocusPolicy(Qt::NoFocus);
}

void FormWindow::Apply(TProp prop) {
  switch (prop) {
    case TProp::Caption: setWindowTitle(ToQString(form_.Caption())); break;
    case TProp::Bounds: ApplyBounds(); break;
    case TProp::WindowState: ApplyState(); break;
    case TProp::Focus: ApplyFocus(); break;
    case TProp::Constraints: setMinimumSize(form_.MinClientWidth(), form_.MinClientHeight()); break;
    case TProp::Visible:
      if (!form_.Visible()) {
        hide();
        break;
      }
      ApplyState();
      show();
      ApplyFocus();
      // Without a window manager nothing would give the new window the keyboard.
      if (!shownOnce_ && Application && Application->MainForm() == &form_) activateWindow();
      shownOnce_ = true;
      break;
    default: ApplyCommon(*this, form_, prop, QPalette::Window); break;
  }
}

void FormWindow::ApplyBounds() {
  // The desktop keeps the normal bounds of a maximised or minimised window.
  if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  const TFrameExtents& f = form_.Frame();
  const QRect r(form_.Left() + f.Left, form_.Top() + f.Top, std::max(1, form_.ClientWidth()),
                std::max(1, form_.ClientHeight()));
  if (geometry() != r) setGeometry(r);
}

void FormWindow::ApplyState() {
  Qt::WindowStates s = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (form_.WindowState() == TWindowState::wsMinimized) s |= Qt::WindowMinimized;
  if (form_.WindowState() == TWindowState::wsMaximized) s |= Qt::WindowMaximized;
  if (s != windowState()) setWindowState(s);
}

void FormWindow::ApplyFocus() {
  TWinControl* c = form_.ActiveControl();
  if (!c) return;
  if (auto* w = dynamic_cast<QWidget*>(c->Peer)) w->setFocus(Qt::OtherFocusReason);
}

void FormWindow::UpdateFrame() {
  if (ApplyGuard::Active() || !isVisible()) return;
  X11Frame x;
  if (X11FrameExtents(*this, x)) {
    // The display counts device pixels; the program, Qt's scaled ones.
    const qreal dpr = devicePixelRatioF();
    auto scaled = [dpr](int v) { return static_cast<int>(std::lround(v / dpr)); };
    x = {scaled(x.left), scaled(x.top), scaled(x.right), scaled(x.bottom)};
  } else {
    // On Wayland the frame is Qt's own decorations. Elsewhere, or none
    // known: the guess stays.
    if (!OnWayland()) return;
    const QRect g = geometry(), fg = frameGeometry();
    x = {g.left() - fg.left(), g.top() - fg.top(), fg.right() - g.right(),
         fg.bottom() - g.bottom()};
    if (x.left == 0 && x.top == 0 && x.right == 0 && x.bottom == 0) return;
    if (x.left < 0 || x.top < 0 || x.right < 0 || x.bottom < 0) return;
  }
  const TFrameExtents f{x.left, x.top, x.right, x.bottom};
  if (f != form_.Frame()) UserAction([&] { form_.UserFrame(f); });
}

TWindowState FormWindow::DesktopState() const {
  const Qt::WindowStates s = windowState();
  if (s & Qt::WindowMinimized) return TWindowState::wsMinimized;
  // An X11 window manager sets the new state before it resizes the window,
  // and Qt hears of the state only after the resize: asked directly, the
  // state is the one the new size belongs to.
  const int maximized = X11Maximized(*this);
  if (maximized >= 0) return maximized ? TWindowState::wsMaximized : TWindowState::wsNormal;
  return (s & Qt::WindowMaximized) ? TWindowState::wsMaximized : TWindowState::wsNormal;
}

void FormWindow::ReportGeometry() {
  if (ApplyGuard::Active() || !isVisible() || (windowState() & Qt::WindowMinimized)) return;
  UpdateFrame();
  // A maximised size is never taken for the normal one: the state goes
  // first on the way to maximised, and last on the way back.
  const bool stateFirst = DesktopState() != TWindowState::wsNormal;
  if (stateFirst) ReportState();
  const TFrameExtents& f = form_.Frame();
  const QRect g = geometry();
  const int left = g.x() - f.Left, top = g.y() - f.Top;
  const int width = g.width() + f.Left + f.Right;
  const int height = g.height() + f.Top + f.Bottom;
  // Where the desktop keeps window positions to itself (Wayland), the
  // window reports no position of its own: the form keeps its placement.
  if (!OnWayland() && (left != form_.Left() || top != form_.Top()))
    UserAction([&] { form_.UserMove(left, top); });
  if (width != form_.Width() || height != form_.Height())
    UserAction([&] { form_.UserResize(width, height); });
  // Back from maximised, the window manager moves the window after it has
  // resized it: the state follows once it is in place, so that the normal
  // placement written then is whole. Qt reports the state after the move;
  // the timer is for a desktop that does not.
  if (!stateFirst && form_.WindowState() == TWindowState::wsMaximized)
    QTimer::singleShot(100, this, [this] { ReportState(); });
  else if (!stateFirst)
    ReportState();
}

void FormWindow::ReportState() {
  const TWindowState now = DesktopState();
  if (now == form_.WindowState()) return;
  if (now == TWindowState::wsMinimized) {
    UserAction([&] { form_.UserMinimize(); });
    return;
  }
  // Back from the task bar: the restore comes first, whatever state follows.
  if (form_.WindowState() == TWindowState::wsMinimized) UserAction([&] { form_.UserRestore(); });
  if (now == TWindowState::wsMaximized)
    UserAction([&] { form_.UserMaximize(); });
  else if (form_.WindowState() != TWindowState::wsNormal)
    UserAction([&] { form_.UserRestore(); });
}

void FormWindow::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  ReportGeometry();
}

void FormWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  ReportGeometry();
}

void FormWindow::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // A Wayland compositor never says that a minimised window is back, and Qt
  // counts it back at once, before the widget hears of it: the window's own
  // word is the one sign, and only its next activation says it is back.
  if (OnWayland() && windowHandle() && !watchingState_) {
    watchingState_ = true;
    connect(windowHandle(), &QWindow::windowStateChanged, this, [this](Qt::WindowState s) {
      if (s == Qt::WindowMinimized) minimizedOnWayland_ = true;
    });
  }
  // The frame is known once the window is on the screen, a moment later;
  // the window manager's word of it may come before Qt can hear it, so it
  // is asked for again a little later too.
  QMetaObject::invokeMethod(
      this, [this] { UpdateFrame(); }, Qt::QueuedConnection);
  for (int ms : {200, 1000, 3000}) QTimer::singleShot(ms, this, [this] { UpdateFrame(); });
}

void FormWindow::closeEvent(QCloseEvent* e) {
  // The form decides: it hides itself when it really closes.
  e->ignore();
  if (ApplyGuard::Active()) return;
  // A window manager takes Alt+F4 for itself and sends a close request:
  // with Alt still held, that request is the user's Alt+F4, and the form
  // sees the key. The title-bar button and the window menu close at once.
  if (e->spontaneous() && ShiftOf(QGuiApplication::queryKeyboardModifiers()) == ssAlt) {
    UserAction([&] { form_.UserKey(VK_F4, ssAlt, 0); });
    return;
  }
  UserAction([&] { form_.UserClose(); });
}

void FormWindow::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) minimizedOnWayland_ = false;
  if (e->type() == QEvent::WindowStateChange && !ApplyGuard::Active()) ReportState();
}

void FormWindow::BringToFront() {
  // Where the compositor offers no way to bring a minimised window back
  // (weston has neither a task bar nor an activation request), the window
  // is mapped anew, which shows it and gives it the keyboard.
  if (minimizedOnWayland_ && !isActiveWindow() && isVisible()) {
    ApplyGuard guard;
    minimizedOnWayland_ = false;
    hide();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    ApplyFocus();
  }
  raise();
  activateWindow();
}

// ---- plain areas

PlainWidget::PlainWidget(TControl& control, QWidget* parent) : QWidget(parent), Peer(control) {
  setAutoFillBackground(true);
  setFocusPolicy(Qt::NoFocus);
}

void PlainWidget::Apply(TProp prop) { ApplyCommon(*this, Control(), prop, QPalette::Window); }

// ---- edits

EditWidget::EditWidget(TEdit& edit, QWidget* parent) : QLineEdit(parent), Peer(edit), edit_(edit) {
  // The form builds the text from the keys; the edit only shows it.
  setReadOnly(true);
  setFocusPolicy(Qt::ClickFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
}

void EditWidget::Apply(TProp prop) {
  if (prop == TProp::Text) {
    setText(ToQString(edit_.Text()));
    setCursorPosition(0);
    return;
  }
  ApplyCommon(*this, edit_, prop, QPalette::Base);
}

QRect EditWidget::TextRect() const {
  QStyleOptionFrame o;
  initStyleOption(&o);
  // Inside the frame, less the line edit's own margins of 2 and 1 pixels.
  return style()
      ->subElementRect(QStyle::SE_LineEditContents, &o, this)
      .marginsRemoved(textMargins())
      .adjusted(2, 1, -2, -1);
}

FittedLine EditWidget::Shown() const {
  return FitLine(text(), fontMetrics(), TextRect().width(),
                 edit_.EllipsisPosition == TEllipsisPosition::epStartEllipsis ? Qt::ElideLeft
                                                                              : Qt::ElideRight);
}

bool EditWidget::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) return TipOfCut(e, this, Shown(), text());
  return QLineEdit::event(e);
}

void EditWidget::paintEvent(QPaintEvent* e) {
  const FittedLine shown = Shown();
  // What fits is drawn as the line edit draws it.
  if (!shown.cut && shown.right.isEmpty()) return QLineEdit::paintEvent(e);
  QPainter p(this);
  QStyleOptionFrame o;
  initStyleOption(&o);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &o, &p, this);
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
  DrawFitted(p, TextRect(), shown);
}

// ---- the list

namespace {
constexpr int kTextMargin = 2;  // between the list's left edge and its text
// A corrected line: its text in a colour of its own, a bar in the margin.
const QColor kNoteColour(0xB0, 0x40, 0x00);
}  // namespace

namespace {

// A long tape's slider hardly moves with a line more: the bar is drawn again
// when what it shows changes (the slider's place and length, an end
// reached), not at every change of its range or value.
class TapeScrollBar : public QScrollBar {
 public:
  explicit TapeScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}
  // Range, steps and value set as one: the steps between them draw nothing.
  void Set(int maximum, int page, int at) {
    holding_ = true;
    {
      // The scroll area lays its bars out anew after every change of the
      // range, to show or hide them: a range that is not emptied or filled,
      // and keeps the value, changes neither.
      const bool same = (this->maximum() > 0) == (maximum > 0) && value() <= maximum;
      const QSignalBlocker quiet(same ? this : nullptr);
      setRange(0, maximum);
    }
    setPageStep(page);
    setSingleStep(1);
    setValue(at);
    holding_ = false;
    Redraw();
  }
  // The bar at the tape's end, drawn once the program is idle with its
  // window active (keys come to an active window, and the style may draw
  // an inactive one otherwise): a key scrolls the tape to its end, and a
  // start leaves the new line just below the view, so that the first key
  // would draw the bar there anew.
  void DrawEndAhead() {
    aheadWanted_ = true;
    if (isActiveWindow()) DrawEndAheadNow();
  }
  // Whether the next paint in the end's look is the one drawn ahead.
  bool EndDrawnAhead() const { return ahead_.has_value(); }

 protected:
  void sliderChange(SliderChange) override {
    if (!holding_) Redraw();
  }
  void changeEvent(QEvent* e) override {
    QScrollBar::changeEvent(e);
    // Drawn from the loop, once Qt has told every widget of the activation.
    if (e->type() == QEvent::ActivationChange && aheadWanted_ && isActiveWindow())
      QTimer::singleShot(0, this, [this] {
        if (aheadWanted_ && isActiveWindow()) DrawEndAheadNow();
      });
  }
  void paintEvent(QPaintEvent* e) override {
    // A paint before the check of a change: what the change left outside
    // this paint is drawn by the next.
    if (checkPosted_) RedrawChanged();
    drawn_ = Current();
    // Not pressed, as drawn ahead (the pointer over the bar is in its
    // state); once only: what is drawn later is the style's own.
    if (ahead_ && QGuiApplication::mouseButtons() == Qt::NoButton &&
        DrawingOf(Option()) == ahead_->drawing) {
      QPainter p(this);
      p.drawPixmap(0, 0, ahead_->image);
      ahead_.reset();
      return;
    }
    QScrollBar::paintEvent(e);
  }

 private:
  void DrawEndAheadNow() {
    aheadWanted_ = false;
    ahead_.reset();
    if (!isVisible() || value() >= maximum()) return;
    if (style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this)) return;
    // At a fractional scale the bar's pixels lie elsewhere in the window's.
    const qreal dpr = devicePixelRatio();
    if (dpr != std::floor(dpr)) return;
    QStyleOptionSlider o = Option();
    o.sliderPosition = o.sliderValue = o.maximum;
    const int scale = static_cast<int>(dpr);
    QImage image(width() * scale, height() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      style()->drawComplexControl(QStyle::CC_ScrollBar, &o, &p, this);
    }
    // Only a bar drawn over every pixel is the same drawn over what lies
    // beneath it.
    for (int y = 0; y < image.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(line[x]) != 255) return;
    }
    ahead_ = Ahead{DrawingOf(o), QPixmap::fromImage(image.convertToFormat(QImage::Format_RGB32))};
  }
  struct Look {
    QRect slider;
    bool atTop = false, atBottom = false;
    bool operator==(const Look&) const = default;
  };
  // All a style is told for drawing the bar when no part of it is pressed.
  struct Drawing {
    Look look;
    QSize size;
    qreal dpr = 1;
    const QStyle* style = nullptr;
    qint64 palette = 0;
    QPalette::ColorGroup group = QPalette::Active;
    QStyle::State state;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    bool operator==(const Drawing&) const = default;
  };
  struct Ahead {
    Drawing drawing;
    QPixmap image;
  };
  QStyleOptionSlider Option() const {
    QStyleOptionSlider o;
    initStyleOption(&o);
    o.subControls = QStyle::SC_All;
    return o;
  }
  Drawing DrawingOf(const QStyleOptionSlider& o) const {
    return {LookOf(o), o.rect.size(),        devicePixelRatio(),
            style(),   o.palette.cacheKey(), o.palette.currentColorGroup(),
            o.state,   o.direction};
  }
  // Asked once for all the changes of one event: a line added to the tape
  // may leave the bottom and come back to it before anything is drawn.
  // Before the window's repaint, which is posted at a lower priority.
  void Redraw() {
    if (checkPosted_) return;
    checkPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          checkPosted_ = false;
          RedrawChanged();
        },
        Qt::QueuedConnection);
  }
  // What changed, only: an end reached or left greys or lights its arrow.
  void RedrawChanged() {
    const Look now = Current();
    if (!drawn_) return update();
    // A slider moved or resized changes the bar only where it was and is,
    // its frame included, which styles draw just outside it.
    if (now.slider != drawn_->slider)
      update(now.slider.united(drawn_->slider).adjusted(0, -kFrameMargin, 0, kFrameMargin));
    QStyleOptionSlider o;
    initStyleOption(&o);
    if (now.atTop != drawn_->atTop)
      update(style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSubLine, this));
    if (now.atBottom != drawn_->atBottom)
      update(style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarAddLine, this));
  }
  Look LookOf(const QStyleOptionSlider& o) const {
    return {style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider, this),
            o.sliderValue <= o.minimum, o.sliderValue >= o.maximum};
  }
  Look Current() const {
    QStyleOptionSlider o;
    initStyleOption(&o);
    return LookOf(o);
  }
  static constexpr int kFrameMargin = 2;
  std::optional<Look> drawn_;  // none until first drawn
  std::optional<Ahead> ahead_;
  bool aheadWanted_ = false;  // after the first draw, until drawn ahead
  bool holding_ = false;
  bool checkPosted_ = false;
};

}  // namespace

ListWidget::ListWidget(TListBox& list, QWidget* parent)
    : QAbstractScrollArea(parent),
      Peer(list),
      list_(list),
      count_(list.Items.Count()),
      rowHeight_(std::max(1, list.ItemHeight())),
      designHeight_(list.ItemHeight()) {
  list_.ItemsView = this;
  // The viewport is the whole control but the scroll bar: the rows the
  // list box counts in its height are the rows shown.
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBar(new TapeScrollBar(this));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Keys reach the form; the focus comes from the list box's state.
  setFocusPolicy(Qt::NoFocus);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  list_.OnNotesChanged = [this] { viewport()->update(); };
}

ListWidget::~ListWidget() {
  list_.OnNotesChanged = nullptr;
  if (access_) access_->Detach();
  if (list_.ItemsView == this) list_.ItemsView = nullptr;
}

void ListWidget::Apply(TProp prop) {
  switch (prop) {
    case TProp::Items: Reset(); break;
    case TProp::ItemIndex:
      viewport()->update();
      if (access_) access_->SelectionMoved(selectedShown_, SelectedRow());
      selectedShown_ = SelectedRow();
      break;
    case TProp::TopIndex:
      // The scroll paints what it brings into view.
      if (!reportingTop_) Sync(false);
      break;
    case TProp::ItemHeight:
      if (!reportingHeight_) designHeight_ = list_.ItemHeight();
      ApplyRowHeight();
      break;
    case TProp::Font:
      ApplyCommon(*this, list_, prop, QPalette::Base);
      ApplyRowHeight();
      break;
    case TProp::Bounds:
      // A hidden widget hears of its new size only when shown; the rows
      // that fit follow the size at once.
      ApplyCommon(*this, list_, prop, QPalette::Base);
      Sync();
      break;
    default: ApplyCommon(*this, list_, prop, QPalette::Base); break;
  }
}

bool ListWidget::EndDrawnAhead() const {
  return static_cast<const TapeScrollBar*>(verticalScrollBar())->EndDrawnAhead();
}

int ListWidget::TopRow() const { return verticalScrollBar()->value(); }

int ListWidget::FullRows() const { return height() / rowHeight_; }

int ListWidget::SelectedRow() const {
  const int i = list_.ItemIndex();
  return i >= 0 && i < count_ ? i : -1;
}

QString ListWidget::RowText(int row) const {
  if (row < 0 || row >= count_ || row >= list_.Items.Count()) return {};
  return ToQString(list_.Items.View(row));
}

FittedLine ListWidget::ShownRow(int row) const {
  return FitLine(RowText(row), viewport()->fontMetrics(), viewport()->width() - kTextMargin,
                 Qt::ElideRight);
}

QRect ListWidget::RowRect(int row) const {
  return {0, (row - TopRow()) * rowHeight_, viewport()->width(), rowHeight_};
}

QString ListWidget::RowNote(int row) const {
  if (row < 0 || row >= count_) return {};
  return ToQString(list_.Note(row));
}

int ListWidget::RowAt(QPoint p) const {
  if (p.y() < 0 || p.x() < 0 || p.x() >= viewport()->width()) return -1;
  const int row = TopRow() + p.y() / rowHeight_;
  return row < count_ ? row : -1;
}

// Every change of the lines: the scroll range and a repaint of the rows
// from the change on, nothing that depends on the number of lines.
void ListWidget::Inserted(int index, int count) {
  if (count <= 0) return;
  count_ += count;
  Sync(false);
  RepaintFrom(index);
  if (access_) access_->Inserted(index, count);
}

void ListWidget::Removed(int index, int count) {
  if (count <= 0) return;
  count_ = std::max(0, count_ - count);
  Sync(false);
  RepaintFrom(index);
  if (access_) access_->Removed(index, count);
}

void ListWidget::RepaintFrom(int index) { UpdateRows(index, INT_MAX); }

void ListWidget::UpdateRows(int first, int last) {
  const int64_t top = int64_t{first - TopRow()} * rowHeight_;
  const int64_t bottom = last == INT_MAX ? INT64_MAX : int64_t{last - TopRow() + 1} * rowHeight_;
  const int h = viewport()->height();
  const int y0 = static_cast<int>(std::clamp<int64_t>(top, 0, h));
  const int y1 = static_cast<int>(std::clamp<int64_t>(bottom, 0, h));
  if (y1 > y0) viewport()->update(0, y0, viewport()->width(), y1 - y0);
}

void ListWidget::Changed(int index) {
  if (index < 0 || index >= count_) return;
  UpdateRows(index, index);
  if (access_) access_->Changed(index);
}

void ListWidget::Reset() {
  count_ = list_.Items.Count();
  Sync();
  if (access_) access_->Reset();
}

void ListWidget::Sync(bool repaint) {
  const int rows = std::max(1, FullRows());
  const int maxTop = std::max(0, count_ - rows);
  // The bar the constructor gave the list.
  auto* bar = static_cast<TapeScrollBar*>(verticalScrollBar());
  syncing_ = true;
  bar->Set(maxTop, rows, std::clamp(list_.TopIndex(), 0, maxTop));
  syncing_ = false;
  if (repaint) viewport()->update();
  // Near the end the list cannot scroll as far as asked; the list box then
  // learns the top line it really shows, as a desktop list box reports it.
  // Only once shown: until then the size is not the final one.
  if (isVisible() && bar->value() != list_.TopIndex()) ReportTop(bar->value());
}

void ListWidget::ReportTop(int top) {
  reportingTop_ = true;
  list_.SetTopIndex(top);
  reportingTop_ = false;
}

void ListWidget::ApplyRowHeight() {
  // Rows never get lower than the font: the list box then learns the
  // height its lines really have.
  const int want = std::max({1, designHeight_, list_.Font.PixelHeight()});
  if (want != list_.ItemHeight()) {
    reportingHeight_ = true;
    list_.SetItemHeight(want);
    reportingHeight_ = false;
  }
  if (rowHeight_ == want) return;
  rowHeight_ = want;
  Sync();
}

void ListWidget::paintEvent(QPaintEvent* e) {
  QPainter p(viewport());
  const QPalette& pal = palette();
  const QRect area = e->rect();
  const int top = TopRow();
  const int first = top + std::max(0, area.top()) / rowHeight_;
  const int last = std::min(count_ - 1, top + std::max(0, area.bottom()) / rowHeight_);
  const int selected = SelectedRow();
  for (int row = first; row <= last; ++row) {
    const QRect r = RowRect(row);
    if (row == selected) {
      p.fillRect(r, pal.brush(QPalette::Highlight));
      p.setPen(pal.color(QPalette::HighlightedText));
    } else {
      p.setPen(list_.Note(row).empty() ? pal.color(QPalette::Text) : kNoteColour);
    }
    DrawFitted(p, r.adjusted(kTextMargin, 0, 0, 0), ShownRow(row));
    if (!list_.Note(row).empty())
      p.fillRect(QRect(r.left(), r.top(), kTextMargin, r.height()), kNoteColour);
  }
  // The focus is shown on the selected line, or on the first in view.
  if (hasFocus() && count_ > 0) {
    QStyleOptionFocusRect o;
    o.initFrom(this);
    o.rect = RowRect(selected >= 0 ? selected : top);
    o.backgroundColor = pal.color(selected >= 0 ? QPalette::Highlight : QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
  }
}

void ListWidget::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  Sync();
}

void ListWidget::showEvent(QShowEvent* e) {
  QAbstractScrollArea::showEvent(e);
  Sync();
  // Nothing of it before the window is drawn.
  if (!endAheadAsked_ && Application) {
    endAheadAsked_ = true;
    QPointer<TapeScrollBar> bar(static_cast<TapeScrollBar*>(verticalScrollBar()));
    Application->AfterShown([bar] {
      if (bar) bar->DrawEndAhead();
    });
  }
}

bool ListWidget::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    const int row = RowAt(static_cast<QHelpEvent*>(e)->pos());
    const QString note = RowNote(row);
    if (!note.isEmpty()) {
      QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(),
                         RowText(row) + QStringLiteral("\nEnnen: ") + note.trimmed(), viewport());
      return true;
    }
    return TipOfCut(e, viewport(), row >= 0 ? ShownRow(row) : FittedLine{}, RowText(row));
  }
  return QAbstractScrollArea::viewportEvent(e);
}

void ListWidget::focusInEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusInEvent(e);
  viewport()->update();
  // A screen reader speaks the line the focus is shown on: told after Qt
  // has told of the list itself.
  QTimer::singleShot(0, this, [this] {
    if (access_ && hasFocus()) access_->FocusIn();
  });
}

void ListWidget::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  viewport()->update();
}

void ListWidget::scrollContentsBy(int, int dy) {
  // The rows still in view move as they are, with their pending repaints;
  // only those scrolled in are painted. The focus frame stays on the top
  // row, so then all are.
  if (hasFocus() || std::abs(dy) >= FullRows())
    viewport()->update();
  else
    viewport()->scroll(0, dy * rowHeight_);
  // The user scrolled: the list box's top line follows quietly.
  if (!syncing_ && !ApplyGuard::Active() && TopRow() != list_.TopIndex()) ReportTop(TopRow());
}

namespace {
bool ButtonOf(Qt::MouseButton b, TMouseButton& out) {
  switch (b) {
    case Qt::LeftButton: out = TMouseButton::mbLeft; return true;
    case Qt::RightButton: out = TMouseButton::mbRight; return true;
    case Qt::MiddleButton: out = TMouseButton::mbMiddle; return true;
    default: return false;
  }
}
}  // namespace

void ListWidget::mousePressEvent(QMouseEvent* e) {
  TMouseButton button;
  if (!ButtonOf(e->button(), button)) return;
  const QPoint p = e->position().toPoint();
  const TShiftState shift = ShiftOf(e->modifiers());
  UserAction([&] { list_.UserMouseDown(button, shift, p.x(), p.y()); });
}

void ListWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  // The double click comes instead of the second press: it is a press too,
  // which selects the row the double click then acts on.
  mousePressEvent(e);
  if (e->button() == Qt::LeftButton) UserAction([&] { list_.UserDblClick(); });
}

void ListWidget::mouseMoveEvent(QMouseEvent* e) {
  // Dragging with the left button moves the selection over the visible rows.
  if (!(e->buttons() & Qt::LeftButton)) return;
  const int rows = std::max(1, FullRows());
  const int y = std::clamp(static_cast<int>(e->position().y()), 0, rows * rowHeight_ - 1);
  const int row = std::min(TopRow() + y / rowHeight_, count_ - 1);
  if (row >= 0 && row != list_.ItemIndex()) UserAction([&] { list_.UserSelect(row); });
}

void ListWidget::mouseReleaseEvent(QMouseEvent*) {}

// ---- building

QWidget* BuildPeer(TControl& control, QWidget* parent) {
  QWidget* w = nullptr;
  Peer* peer = nullptr;
  if (auto* form = dynamic_cast<TForm*>(&control)) {
    auto* f = new FormWindow(*form);
    w = f;
    peer = f;
  } else if (auto* edit = dynamic_cast<TEdit*>(&control)) {
    auto* e = new EditWidget(*edit, parent);
    w = e;
    peer = e;
  } else if (auto* list = dynamic_cast<TListBox*>(&control)) {
    auto* l = new ListWidget(*list, parent);
    w = l;
    peer = l;
  } else {
    auto* p = new PlainWidget(control, parent);
    w = p;
    peer = p;
  }
  if (!control.AccessibleName.empty()) w->setAccessibleName(ToQString(control.AccessibleName));
  // The font first: the widgets built inside take it, so that no text is
  // ever laid out in another font (each font costs its loading).
  peer->PropChanged(control, TProp::Font);
  if (auto* wc = dynamic_cast<TWinControl*>(&control)) {
    for (TControl* child : wc->Controls()) BuildPeer(*child, w);
  }
  ApplyAll(*peer);
  return w;
}

}  // namespace zq::qt

#include "platform/qt/QtPeers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <map>

#include "platform/qt/QtText.h"

namespace zq::qt {

TShiftState ShiftOf(Qt::KeyboardModifiers modifiers) {
  TShiftState s = 0;
  if (modifiers & Qt::ShiftModifier) s |= ssShift;
  if (modifiers & Qt::AltModifier) s |= ssAlt;
  if (modifiers & Qt::ControlModifier) s |= ssCtrl;
  return s;
}

QFont FontFor(const TFont& font) {
  // A font that is not installed becomes the system's fixed-pitch font, so
  // that the tape's columns still line up.
  static std::map<std::string, QString> families;
  auto it = families.find(font.Name);
  if (it == families.end()) {
    const QString name = ToQString(font.Name);
    const QString family = QFontDatabase::hasFamily(name)
                               ? name
                               : QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    it = families.emplace(font.Name, family).first;
  }
  QFont f(it->second);
  f.setPixelSize(std::max(1, font.PixelHeight()));
  return f;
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

namespace {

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
  const QRect r(form_.Left() + TForm::FrameLeft, form_.Top() + TForm::FrameTop,
                std::max(1, form_.ClientWidth()), std::max(1, form_.ClientHeight()));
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

void FormWindow::ReportGeometry() {
  if (ApplyGuard::Active() || !isVisible() || (windowState() & Qt::WindowMinimized)) return;
  ReportState();
  const QRect g = geometry();
  const int left = g.x() - TForm::FrameLeft, top = g.y() - TForm::FrameTop;
  const int width = g.width() + TForm::FrameLeft + TForm::FrameRight;
  const int height = g.height() + TForm::FrameTop + TForm::FrameBottom;
  // Where the desktop keeps window positions to itself (Wayland), the
  // window reports no position of its own: the form keeps its placement.
  static const bool placed = !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  if (placed && (left != form_.Left() || top != form_.Top()))
    UserAction([&] { form_.UserMove(left, top); });
  if (width != form_.Width() || height != form_.Height())
    UserAction([&] { form_.UserResize(width, height); });
}

void FormWindow::ReportState() {
  const Qt::WindowStates s = windowState();
  const TWindowState now = (s & Qt::WindowMinimized)   ? TWindowState::wsMinimized
                           : (s & Qt::WindowMaximized) ? TWindowState::wsMaximized
                                                       : TWindowState::wsNormal;
  if (now == form_.WindowState()) return;
  if (now == TWindowState::wsMinimized) {
    UserAction([&] { form_.UserMinimize(); });
    return;
  }
  // Back from the task bar: the restore comes first, whatever state follows.
  if (form_.WindowState() == TWindowState::wsMinimized) UserAction([&] { form_.UserRestore(); });
  if (now == TWindowState::wsMaximized) UserAction([&] { form_.UserMaximize(); });
  else if (form_.WindowState() != TWindowState::wsNormal) UserAction([&] { form_.UserRestore(); });
}

void FormWindow::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  ReportGeometry();
}

void FormWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  ReportGeometry();
}

void FormWindow::closeEvent(QCloseEvent* e) {
  // The form decides: it hides itself when it really closes.
  e->ignore();
  if (!ApplyGuard::Active()) UserAction([&] { form_.UserClose(); });
}

void FormWindow::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange && !ApplyGuard::Active()) ReportState();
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

// ---- the list

LinesModel::LinesModel(const TStrings& lines, QObject* parent)
    : QAbstractListModel(parent), lines_(lines), count_(lines.Count()) {}

int LinesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

QModelIndex LinesModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || row >= count_ || column != 0 || parent.isValid()) return {};
  return createIndex(row, 0);
}

QVariant LinesModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= lines_.Count()) return {};
  return ToQString(lines_.Lines()[static_cast<size_t>(index.row())]);
}

// The lines have already changed when we hear of it; the view is told in the
// order it expects, with the count it knew before.
void LinesModel::Inserted(int index, int count) {
  if (count <= 0) return;
  index = std::clamp(index, 0, count_);
  beginInsertRows({}, index, index + count - 1);
  count_ += count;
  endInsertRows();
}

void LinesModel::Removed(int index, int count) {
  count = std::min(count, count_ - index);
  if (index < 0 || count <= 0) return;
  beginRemoveRows({}, index, index + count - 1);
  count_ -= count;
  endRemoveRows();
}

void LinesModel::Changed(int index) {
  if (index < 0 || index >= count_) return;
  const QModelIndex i = this->index(index);
  emit dataChanged(i, i, {Qt::DisplayRole});
}

void LinesModel::Reset() {
  beginResetModel();
  count_ = lines_.Count();
  endResetModel();
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  return {QStyledItemDelegate::sizeHint(option, index).width(), rowHeight};
}

ListWidget::ListWidget(TListBox& list, QWidget* parent)
    : QListView(parent),
      Peer(list),
      list_(list),
      model_(new LinesModel(list.Items, this)),
      delegate_(new RowDelegate(this)),
      designHeight_(list.ItemHeight()) {
  setModel(model_);
  setItemDelegate(delegate_);
  list_.ItemsView = model_;
  // Every row is as high as the first: a million lines lay out at once.
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextElideMode(Qt::ElideNone);
  setWordWrap(false);
  // The list box decides selection and scrolling; the view only shows them.
  setAutoScroll(false);
  // Keys reach the form; the focus comes from the list box's state.
  setFocusPolicy(Qt::NoFocus);
  // Rows fill the control from its top edge, as the list box counts them.
  setFrameShape(QFrame::NoFrame);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    // The user scrolled: the list box's top line follows quietly.
    if (ApplyGuard::Active() || reportingTop_ || value == list_.TopIndex()) return;
    reportingTop_ = true;
    list_.SetTopIndex(value);
    reportingTop_ = false;
  });
}

ListWidget::~ListWidget() {
  if (list_.ItemsView == model_) list_.ItemsView = nullptr;
}

void ListWidget::Apply(TProp prop) {
  switch (prop) {
    case TProp::Items: model_->Reset(); break;
    case TProp::ItemIndex: ApplySelection(); break;
    case TProp::TopIndex: ApplyTop(); break;
    case TProp::ItemHeight:
      if (!reportingHeight_) designHeight_ = list_.ItemHeight();
      ApplyRowHeight();
      break;
    case TProp::Font:
      ApplyCommon(*this, list_, prop, QPalette::Base);
      ApplyRowHeight();
      break;
    default: ApplyCommon(*this, list_, prop, QPalette::Base); break;
  }
}

void ListWidget::ApplySelection() {
  const int i = list_.ItemIndex();
  if (i >= 0 && i < model_->rowCount({})) {
    selectionModel()->setCurrentIndex(model_->index(i), QItemSelectionModel::ClearAndSelect);
  } else {
    selectionModel()->clearSelection();
    selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
  }
}

void ListWidget::ApplyTop() {
  if (reportingTop_) return;
  // Lines may just have been added: lay them out now, so that the scroll
  // range is the real one.
  executeDelayedItemsLayout();
  QScrollBar* bar = verticalScrollBar();
  bar->setValue(list_.TopIndex());
  // Near the end the view cannot scroll as far as asked; the list box then
  // learns the top line it really shows, as a desktop list box reports it.
  if (isVisible() && bar->value() != list_.TopIndex()) {
    reportingTop_ = true;
    list_.SetTopIndex(bar->value());
    reportingTop_ = false;
  }
}

void ListWidget::ApplyRowHeight() {
  // Rows never get lower than the font: the list box then learns the
  // height its lines really have.
  const int want = std::max(designHeight_, list_.Font.PixelHeight());
  if (want != list_.ItemHeight()) {
    reportingHeight_ = true;
    list_.SetItemHeight(want);
    reportingHeight_ = false;
  }
  if (delegate_->rowHeight == want) return;
  delegate_->rowHeight = want;
  reset();  // forgets the cached row size
  ApplySelection();
  ApplyTop();
}

void ListWidget::updateGeometries() {
  QListView::updateGeometries();
  if (reportingTop_) return;
  ApplyGuard guard;
  ApplyTop();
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
  if (!(e->buttons() & Qt::LeftButton) || list_.ItemHeight() <= 0) return;
  const int rows = std::max(1, viewport()->height() / list_.ItemHeight());
  const int y = std::clamp(static_cast<int>(e->position().y()), 0, rows * list_.ItemHeight() - 1);
  const int row = std::min(list_.TopIndex() + y / list_.ItemHeight(), list_.Items.Count() - 1);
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
  if (auto* wc = dynamic_cast<TWinControl*>(&control)) {
    for (TControl* child : wc->Controls()) BuildPeer(*child, w);
  }
  ApplyAll(*peer);
  return w;
}

}  // namespace zq::qt

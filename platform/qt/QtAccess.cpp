// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/qt/QtAccess.h"

#include <QPointer>
#include <QWindow>

#include "platform/qt/QtPeers.h"

namespace zq::qt {

namespace {

// A new line is told one by one; a bigger change (a tape loaded) only
// renews the items.
constexpr int kToldLines = 16;

// One row of the list: its text and its place, read from the list each time.
class LineAccessible : public QAccessibleInterface {
 public:
  LineAccessible(ListWidget* list, int row) : list_(list), row_(row) {}
  int Row() const { return row_; }
  // Called when rows are inserted or removed above this one, so the item a screen reader already
  // holds goes on naming the same line.
  void SetRow(int row) { row_ = row; }

  // The pointer becomes null by itself when the list is destroyed, so an item that outlives it
  // reports itself invalid.
  bool isValid() const override { return list_ && row_ >= 0 && row_ < list_->RowCount(); }
  // A row has no QObject of its own; events about it are therefore built from the interface.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    if (!list_) return {};
    if (t == QAccessible::Name) return list_->RowText(row_);
    // A corrected line says what it said before.
    if (t == QAccessible::Description && !list_->RowNote(row_).isEmpty())
      return QStringLiteral("Korjattu, ennen: ") + list_->RowNote(row_).trimmed();
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!list_) return {};
    const QRect r = list_->RowRect(row_);
    return {list_->viewport()->mapToGlobal(r.topLeft()), r.size()};
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!list_) return s;
    s.selectable = true;
    s.focusable = true;
    const int top = list_->TopRow();
    // With top row 10 and 5 full rows, rows 10 to 14 count as on screen and 15 does not. The
    // minimum of one keeps the top row visible in a list too low for a full row.
    if (row_ < top || row_ >= top + std::max(1, list_->FullRows())) {
      s.invisible = true;
      s.offscreen = true;
    }
    const int selected = list_->SelectedRow();
    s.selected = row_ == selected;
    // Without a selection the top row stands for the focus, the same choice focusChild makes; the
    // two must agree.
    s.focused = list_->hasFocus() && row_ == (selected >= 0 ? selected : top);
    return s;
  }

 private:
  QPointer<ListWidget> list_;
  int row_;
};

// The cast holds because child registers nothing but LineAccessible objects in items_.
LineAccessible* LineOf(QAccessible::Id id) {
  return static_cast<LineAccessible*>(QAccessible::accessibleInterface(id));
}

QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (auto* list = dynamic_cast<ListWidget*>(object)) return new ListAccessible(list);
  // The main window is a frame, as a screen reader expects of a program's window.
  if (auto* form = dynamic_cast<FormWindow*>(object))
    return new QAccessibleWidget(form, QAccessible::Window);
  // Null leaves the object to Qt's other factories.
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(Factory);
}

ListAccessible::ListAccessible(ListWidget* list)
    : QAccessibleWidget(list, QAccessible::List), list_(list) {
  list->SetAccessible(this);
}

ListAccessible::~ListAccessible() {
  // After Detach the pointer is null and the dying list is not touched, but the items below are
  // still deleted.
  if (ListWidget* list = List()) list->SetAccessible(nullptr);
  for (const auto& [row, id] : items_) QAccessible::deleteAccessibleInterface(id);
}

QAccessible::State ListAccessible::state() const {
  QAccessible::State s = QAccessibleWidget::state();
  // The program gives the tape the focus itself, with the arrow keys.
  s.focusable = true;
  return s;
}

int ListAccessible::childCount() const { return List() ? List()->RowCount() : 0; }

QAccessibleInterface* ListAccessible::child(int index) const {
  ListWidget* list = List();
  if (!list || index < 0 || index >= list->RowCount()) return nullptr;
  // Items are made on first request and kept, so asking again for a row gives the same interface.
  // Qt holds it under its id until deleteAccessibleInterface.
  auto it = items_.find(index);
  if (it == items_.end())
    it = items_
             .emplace(index,
                      QAccessible::registerAccessibleInterface(new LineAccessible(list, index)))
             .first;
  return QAccessible::accessibleInterface(it->second);
}

int ListAccessible::indexOfChild(const QAccessibleInterface* child) const {
  if (!child || child->role() != QAccessible::ListItem) return -1;
  // Compares identity among the items already handed out; a row nobody has asked for, or another
  // list's item, gives -1.
  for (const auto& [row, id] : items_) {
    if (QAccessible::accessibleInterface(id) == child) return row;
  }
  return -1;
}

QAccessibleInterface* ListAccessible::childAt(int x, int y) const {
  ListWidget* list = List();
  if (!list) return nullptr;
  // The point comes in screen coordinates, while RowAt counts from the viewport's corner.
  const int row = list->RowAt(list->viewport()->mapFromGlobal(QPoint(x, y)));
  return row >= 0 ? child(row) : nullptr;
}

QAccessibleInterface* ListAccessible::focusChild() const {
  ListWidget* list = List();
  if (!list || !list->hasFocus() || list->RowCount() == 0) return nullptr;
  const int selected = list->SelectedRow();
  return child(selected >= 0 ? selected : list->TopRow());
}

void ListAccessible::Emit(int row, QAccessible::Event event) const {
  // With no assistive client listening, no item is created merely to report on it.
  if (!QAccessible::isActive()) return;
  if (QAccessibleInterface* item = child(row)) {
    QAccessibleEvent e(item, event);
    QAccessible::updateAccessibility(&e);
  }
}

// The list must already count the new rows, or child refuses those past the old end and they go
// unannounced. Inserted(3, 2) leaves an item at row 2 alone and moves one from 5 to 7.
void ListAccessible::Inserted(int index, int count) {
  // The items below the new rows move down with their lines.
  std::map<int, QAccessible::Id> moved;
  for (auto it = items_.lower_bound(index); it != items_.end();) {
    LineOf(it->second)->SetRow(it->first + count);
    // Collected apart, because a shifted key could meet one not yet visited: with items at 5 and
    // 6, moving 5 by one would land on 6.
    moved.emplace(it->first + count, it->second);
    it = items_.erase(it);
  }
  // No keys clash: those left are below index, those moved at least index + count.
  items_.merge(moved);
  if (count > kToldLines) return;
  for (int row = index; row < index + count; ++row) Emit(row, QAccessible::ObjectCreated);
}

void ListAccessible::Removed(int index, int count) {
  std::map<int, QAccessible::Id> moved;
  for (auto it = items_.lower_bound(index); it != items_.end();) {
    // For Removed(3, 2), the items at 3 and 4 are deleted and the one at 5 becomes 3.
    if (it->first < index + count) {
      QAccessible::deleteAccessibleInterface(it->second);
    } else {
      LineOf(it->second)->SetRow(it->first - count);
      moved.emplace(it->first - count, it->second);
    }
    it = items_.erase(it);
  }
  items_.merge(moved);
}

// The item holds no text of its own, so telling of the change is enough; the reader fetches the
// new text through text().
void ListAccessible::Changed(int index) { Emit(index, QAccessible::NameChanged); }

// Afterwards child builds items afresh as they are asked for.
void ListAccessible::Reset() {
  for (const auto& [row, id] : items_) QAccessible::deleteAccessibleInterface(id);
  items_.clear();
}

void ListAccessible::SelectionMoved(int from, int to) {
  if (!QAccessible::isActive() || from == to) return;
  ListWidget* list = List();
  for (int row : {from, to}) {
    // Either end may be negative for no selection, and the old row may lie past the end of a list
    // that has shrunk.
    if (row < 0 || !list || row >= list->RowCount()) continue;
    if (QAccessibleInterface* item = child(row)) {
      QAccessible::State changed;
      // This marks which state changed, not its new value; that is read from the item's state().
      changed.selected = true;
      QAccessibleStateChangeEvent e(item, changed);
      QAccessible::updateAccessibility(&e);
    }
  }
  // The focused row follows the selection, so a move is also a change of focus while the list has
  // the keyboard.
  if (list && list->hasFocus()) FocusIn();
}

void ListAccessible::FocusIn() {
  if (!QAccessible::isActive()) return;
  // Null when the list lacks the focus or is empty; then nothing is told.
  if (QAccessibleInterface* item = focusChild()) {
    QAccessibleEvent e(item, QAccessible::Focus);
    QAccessible::updateAccessibility(&e);
  }
}

}  // namespace zq::qt

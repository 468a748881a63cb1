// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What a screen reader sees of the windows: the form as a frame, and the
// list box, which paints its own rows, as a list whose rows are items with
// their text and selection. The edits are Qt's own.
#include <QAccessibleWidget>
#include <map>

namespace zq::qt {

class ListWidget;

// Registers the interfaces above with Qt; once, before the first window.
void InstallAccessibility();

class ListAccessible : public QAccessibleWidget {
 public:
  explicit ListAccessible(ListWidget* list);
  ~ListAccessible() override;

  QAccessible::State state() const override;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;

  // The list widget tells of every change of its rows, so that the items a
  // screen reader holds keep their rows and it hears of what is new.
  void Inserted(int index, int count);
  void Removed(int index, int count);
  void Changed(int index);
  void Reset();
  void SelectionMoved(int from, int to);
  void FocusIn();
  // The list is going: Qt deletes this interface only later in its end.
  void Detach() { list_ = nullptr; }

 private:
  ListWidget* List() const { return list_; }
  void Emit(int row, QAccessible::Event event) const;
  ListWidget* list_;
  // The items handed out so far, by row; Qt owns them.
  mutable std::map<int, QAccessible::Id> items_;
};

}  // namespace zq::qt

// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Helpers for driving real Qt widgets from a test: waiting for a modal box
// or a popup menu to open inside the call that opens it, and letting the
// event loop deliver what is pending.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace zq::test {

inline void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// Calls act on the widget that find returns, as soon as there is one; the
// event loop of the modal call that opens it keeps polling. The poll ends
// with owner, so that one never outlives its test.
inline void WhenOpen(QObject* owner, const std::function<QWidget*()>& find,
                     const std::function<void(QWidget*)>& act) {
  auto* timer = new QTimer(owner);
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, find, act] {
    if (QWidget* w = find()) {
      timer->stop();
      timer->deleteLater();
      act(w);
    } else if (++*tries > 4000) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "nothing opened";
    }
  });
  timer->start(5);
}

inline void WhenBox(QObject* owner, const std::function<void(QMessageBox&)>& act) {
  WhenOpen(
      owner, [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
      [act](QWidget* w) { act(*static_cast<QMessageBox*>(w)); });
}

// The next popup menu to open other than `open`, which is already open.
inline void WhenMenu(QObject* owner, const std::function<void(QMenu&)>& act,
                     QMenu* open = nullptr) {
  WhenOpen(
      owner,
      [open]() -> QWidget* {
        auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return m != open ? m : nullptr;
      },
      [act](QWidget* w) { act(*static_cast<QMenu*>(w)); });
}

// The action whose caption (the text before the shortcut column) is caption.
inline QAction* ActionOf(QMenu& menu, const QString& caption) {
  for (QAction* a : menu.actions()) {
    if (a->text().section(QLatin1Char('\t'), 0, 0) == caption) return a;
  }
  return nullptr;
}

// Chooses an item as the user does with the keyboard.
inline void Choose(QMenu& menu, QAction* action) {
  menu.setActiveAction(action);
  QTest::keyClick(&menu, Qt::Key_Return);
}

}  // namespace zq::test

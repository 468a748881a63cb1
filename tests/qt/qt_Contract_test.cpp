// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The component contract on the Qt backend: what a peer shows is read from
// its widget, and the user's actions are real Qt events and window changes.
#include <QActionGroup>
#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>

#include "platform/Cp1252.h"
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtPeers.h"
#include "platform/qt/QtText.h"
#include "tests/contract/ComponentContract.h"
#include "tests/qt/QtTestUtil.h"

namespace zq::contract {
namespace {

using qt::FromQString;

// Reads what peers show from their live widgets and plays the user with Qt events, so that the
// suite instantiated at the end can run over QtBackend. The free functions translate menus, box
// icons, key strokes and mouse buttons between Qt's terms and the contract's. In QtDriver the
// Shown methods only read widget state, while the User methods act on a widget and then call
// Settle before the test looks again. AnswerNextBox and ChooseInNextPopup hand over a callback
// that records what appeared and then answers it, so LastBox and LastPopup mean something only
// once that callback has run.
std::vector<MenuEntry> EntriesOf(const QMenu& m) {
  std::vector<MenuEntry> out;
  std::vector<QActionGroup*> groups;  // as the menu draws them: exclusive ones
  for (QAction* a : m.actions()) {
    MenuEntry e;
    e.separator = a->isSeparator();
    if (!e.separator) {
      e.text = FromQString(a->text());
      e.checked = a->isChecked();
      // The submenu gets a group list of its own, so its numbering starts again at 1.
      if (a->menu()) e.items = EntriesOf(*a->menu());
      QActionGroup* g = a->actionGroup();
      if (g && g->exclusionPolicy() != QActionGroup::ExclusionPolicy::None) {
        auto at = std::find(groups.begin(), groups.end(), g);
        // Inserting at end() appends and returns a valid iterator to the new element. Groups are
        // thus numbered by first appearance: items of groups A, A, B get 1, 1, 2.
        if (at == groups.end()) at = groups.insert(at, g);
        e.group = static_cast<int>(at - groups.begin()) + 1;
      }
    }
    out.push_back(e);
  }
  return out;
}

int IconFlag(QMessageBox::Icon icon) {
  switch (icon) {
    case QMessageBox::Critical: return MB_ICONHAND;
    case QMessageBox::Question: return MB_ICONQUESTION;
    case QMessageBox::Warning: return MB_ICONEXCLAMATION;
    case QMessageBox::Information: return MB_ICONASTERISK;
    default: return 0;
  }
}

// The Qt key a key stroke is made with; Qt names most character keys by
// their character.
int QtKeyOf(const KeyStroke& k, Qt::KeyboardModifiers& mods) {
  // Numeric keypad digits: 101 becomes Key_0 + 5, which is Key_5. Only the keypad modifier tells
  // it from the 5 of the main row.
  if (k.key >= 96 && k.key <= 105) {
    mods |= Qt::KeypadModifier;
    return Qt::Key_0 + (k.key - 96);
  }
  // These codes go before the character test: a keypad plus would otherwise lose its modifier, and
  // VK_INSERT, which is 45, would come out as Qt::Key_Minus.
  switch (k.key) {
    case VK_ADD: mods |= Qt::KeypadModifier; return Qt::Key_Plus;
    case VK_SUBTRACT: mods |= Qt::KeypadModifier; return Qt::Key_Minus;
    case VK_MULTIPLY: mods |= Qt::KeypadModifier; return Qt::Key_Asterisk;
    case VK_DIVIDE: mods |= Qt::KeypadModifier; return Qt::Key_Slash;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_UP: return Qt::Key_Up;
    case VK_DOWN: return Qt::Key_Down;
    case VK_LEFT: return Qt::Key_Left;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    default: break;
  }
  if (k.key >= VK_F1 && k.key < VK_F1 + 12) return Qt::Key_F1 + (k.key - VK_F1);
  // Where char is signed, a character above 127 is negative and would fail the range test below.
  const unsigned char ch = static_cast<unsigned char>(k.ch);
  // Qt's codes for Latin letters are those of the capitals: 'a' gives 65, and 0xE4 (a-umlaut)
  // gives 0xC4, Key_Adiaeresis. Control characters, such as the 3 of Ctrl+C, fall through to the
  // key code.
  if (ch >= 32 && ch != 127) return QChar(char16_t(cp1252::ToUnicode(ch))).toUpper().unicode();
  return k.key;  // letters and digits: the same codes
}

Qt::MouseButton QtButtonOf(TMouseButton b) {
  switch (b) {
    case TMouseButton::mbLeft: return Qt::LeftButton;
    case TMouseButton::mbRight: return Qt::RightButton;
    default: return Qt::MiddleButton;
  }
}

class QtDriver {
 public:
  TBackend& Backend() { return backend_; }
  void Settle() { test::Settle(); }

  static QWidget* W(const TControl& c) { return QtBackend::WidgetOf(c); }
  // Gives null if the peer is not a qt::ListWidget. The callers use the result unchecked, so the
  // list must already have its peer.
  static qt::ListWidget* View(const TListBox& l) { return dynamic_cast<qt::ListWidget*>(W(l)); }

  Rect ShownBounds(const TForm& f) {
    // Qt's geometry() leaves out the window frame, so the extents are added back. With a frame of
    // 4 left, 24 top, 4 right and 4 bottom, a widget at 104,124 of 200x100 shows as 100,100 of
    // 208x128.
    const QRect g = W(f)->geometry();
    const TFrameExtents& e = f.Frame();
    return {g.x() - e.Left, g.y() - e.Top, g.width() + e.Left + e.Right,
            g.height() + e.Top + e.Bottom};
  }
  Rect ShownChildBounds(const TControl& c) {
    const QRect g = W(c)->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
  }
  bool ShownVisible(const TControl& c) {
    QWidget* w = W(c);
    // A child's isVisible() is false while its window is hidden, so a child is asked for its own
    // hidden flag instead.
    return w->isWindow() ? w->isVisible() : !w->isHidden();
  }
  std::string ShownCaption(const TForm& f) { return FromQString(W(f)->windowTitle()); }
  TWindowState ShownState(const TForm& f) {
    const Qt::WindowStates s = W(f)->windowState();
    // Qt's states are flags that can be set together; a maximized window that has been minimized
    // counts as minimized.
    return (s & Qt::WindowMinimized)   ? TWindowState::wsMinimized
           : (s & Qt::WindowMaximized) ? TWindowState::wsMaximized
                                       : TWindowState::wsNormal;
  }
  std::string ShownText(const TEdit& e) {
    return FromQString(qobject_cast<QLineEdit*>(W(e))->text());
  }
  std::vector<std::string> ShownLines(const TListBox& l) {
    const qt::ListWidget* v = View(l);
    std::vector<std::string> out;
    for (int i = 0; i < v->RowCount(); ++i) out.push_back(FromQString(v->RowText(i)));
    return out;
  }
  int ShownSelection(const TListBox& l) { return View(l)->SelectedRow(); }
  int ShownTopIndex(const TListBox& l) {
    // A point just inside the top left corner. A negative row, as when no row lies there, is
    // reported as 0.
    const int row = View(l)->RowAt(QPoint(2, 1));
    return row >= 0 ? row : 0;
  }
  // Where the mouse meets the second row.
  int ShownRowHeight(const TListBox& l) {
    const qt::ListWidget* v = View(l);
    // Goes down the viewport pixel by pixel until the row changes: with rows of 16 pixels, y stops
    // at 16. If the row does not change, the result is the viewport's height.
    const int first = v->RowAt(QPoint(2, 0));
    int y = 0;
    while (y < v->viewport()->height() && v->RowAt(QPoint(2, y)) == first) ++y;
    return y;
  }
  int ShownFontPixels(const TControl& c) { return W(c)->font().pixelSize(); }
  TWinControl* ShownFocus(const TForm& f) {
    return dynamic_cast<TWinControl*>(QtBackend::ControlOf(W(f)->focusWidget()));
  }

  void UserMove(TForm& f, int left, int top) {
    QWidget* w = W(f);
    // The reverse of ShownBounds: left and top are those of the framed window, while setGeometry
    // places the area inside the frame.
    w->setGeometry(QRect(QPoint(left + f.Frame().Left, top + f.Frame().Top), w->size()));
    Settle();
  }
  void UserResize(TForm& f, int width, int height) {
    const TFrameExtents& e = f.Frame();
    W(f)->resize(width - e.Left - e.Right, height - e.Top - e.Bottom);
    Settle();
  }
  // What a window manager reports once it has framed the window.
  void DesktopFrame(TForm& f, const TFrameExtents& e) {
    f.UserFrame(e);
    Settle();
  }
  void SetState(TForm& f, Qt::WindowStates s) {
    // Replaces the whole set of flags, so WindowNoState clears minimized and maximized alike.
    W(f)->setWindowState(s);
    Settle();
  }
  void UserMinimize(TForm& f) { SetState(f, Qt::WindowMinimized); }
  void UserMaximize(TForm& f) { SetState(f, Qt::WindowMaximized); }
  void UserRestore(TForm& f) { SetState(f, Qt::WindowNoState); }
  void UserCloseButton(TForm& f) {
    W(f)->close();
    Settle();
  }
  void UserType(TForm& f, KeyStroke k) {
    Qt::KeyboardModifiers mods;
    if (k.shift & ssShift) mods |= Qt::ShiftModifier;
    if (k.shift & ssAlt) mods |= Qt::AltModifier;
    if (k.shift & ssCtrl) mods |= Qt::ControlModifier;
    const int key = QtKeyOf(k, mods);
    // Without a character the text must be empty; a string made from 0 would still hold one
    // character.
    const QString text = k.ch ? qt::ToQString(std::string(1, k.ch)) : QString();
    // Chosen once, before the press, so the release goes to the same widget even if the press
    // moves the focus.
    QWidget* target = W(f)->focusWidget() ? W(f)->focusWidget() : W(f);
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(target, &release);
    Settle();
  }
  void UserClickRow(TListBox& l, TMouseButton b, int row) {
    QTest::mouseClick(View(l)->viewport(), QtButtonOf(b), {}, RowPoint(l, row));
    Settle();
  }
  void UserDoubleClickRow(TListBox& l, int row) {
    // As the desktop delivers it: a click, then a double click for the second press.
    QTest::mouseClick(View(l)->viewport(), Qt::LeftButton, {}, RowPoint(l, row));
    QTest::mouseDClick(View(l)->viewport(), Qt::LeftButton, {}, RowPoint(l, row));
    Settle();
  }
  void UserScroll(TListBox& l, int top) {
    // The scroll bar counts in rows here, and setValue clamps a value outside its range.
    View(l)->verticalScrollBar()->setValue(top);
    Settle();
  }
  void UserFocus(TWinControl& c) {
    // The focus is won by a real click, so the widget's focus policy applies and its click
    // handling runs too.
    QTest::mouseClick(W(c), Qt::LeftButton, {}, QPoint(3, 3));
    Settle();
  }

  void AnswerNextBox(int answer, bool escape) {
    test::WhenBox(&polls_, [this, answer, escape](QMessageBox& b) {
      // Recorded before the answer, because the answer closes the box.
      lastBox_ = {FromQString(b.windowTitle()), FromQString(b.text()), IconFlag(b.icon()),
                  b.button(QMessageBox::Cancel) != nullptr};
      // Escape takes precedence over answer. Otherwise, anything but IDOK presses Cancel, and the
      // box must have the button asked for.
      if (escape)
        QTest::keyClick(&b, Qt::Key_Escape);
      else
        b.button(answer == IDOK ? QMessageBox::Ok : QMessageBox::Cancel)->click();
    });
  }
  ShownBox LastBox() { return lastBox_; }
  void ChooseInNextPopup(const std::string& caption) {
    test::WhenMenu(&polls_, [this, caption](QMenu& m) {
      // The position recorded is the middle of the menu's top edge: x 40 and width 100 give 90.
      lastPopup_ = {m.x() + m.width() / 2, m.y(), EntriesOf(m)};
      // An empty caption, or one the menu lacks, closes the menu without a choice.
      if (QAction* a = test::ActionOf(m, qt::ToQString(caption)); a && !caption.empty())
        test::Choose(m, a);
      else
        m.close();
    });
  }
  ShownPopup LastPopup() { return lastPopup_; }

 private:
  static QPoint RowPoint(const TListBox& l, int row) {
    const int h = l.ItemHeight();
    // The middle of the row in viewport coordinates: with height 16 and top index 3, row 5 gives 2
    // * 16 + 8 = 40. The row must be scrolled into view first.
    return {5, (row - l.TopIndex()) * h + h / 2};
  }
  QtBackend backend_;
  QObject polls_;
  ShownBox lastBox_;
  ShownPopup lastPopup_;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Qt, ComponentContract, QtDriver);

}  // namespace zq::contract

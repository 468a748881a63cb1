// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The widgets that show the components. Each widget is its component's
// peer: a property change is copied into the widget, and what the user does
// to the widget goes back through the component's User* calls.
#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>
#include <functional>

#include "platform/Forms.h"

namespace zq::qt {

class ListAccessible;

// Held while a component's state is copied into its widget: what the widget
// reports about that change is the program's doing, not the user's.
class ApplyGuard {
 public:
  ApplyGuard() { ++depth_; }
  ~ApplyGuard() { --depth_; }
  ApplyGuard(const ApplyGuard&) = delete;
  ApplyGuard& operator=(const ApplyGuard&) = delete;
  static bool Active() { return depth_ > 0; }

 private:
  static inline int depth_ = 0;
};

// Runs one user action through the application's error handler; ends the
// event loop once the program has terminated.
void UserAction(const std::function<void()>& action);

QFont FontFor(const TFont& font);
QColor ColorFor(TColor color);
// Whether the desktop is a Wayland compositor, which keeps the windows'
// places on the screen to itself.
bool OnWayland();

// A line as drawn in a place `width` wide: whole; or without its padding
// blanks, the text before the last blank at the left and the rest at the
// right edge; or, where even that does not fit, cut at one end and marked
// there with "…".
struct FittedLine {
  QString left, right;  // drawn from the left edge, and up to the right one
  bool cut = false;     // more than blanks are left out
  int room = 0;         // the width it was fitted into
};
FittedLine FitLine(const QString& text, const QFontMetrics& fm, int width, Qt::TextElideMode end);
void DrawFitted(QPainter& p, const QRect& r, const FittedLine& line);

class Peer : public TControlPeer {
 public:
  explicit Peer(TControl& control) : control_(control) { control.Peer = this; }
  ~Peer() override {
    if (control_.Peer == this) control_.Peer = nullptr;
  }
  TControl& Control() const { return control_; }
  void PropChanged(TControl&, TProp prop) final {
    ApplyGuard guard;
    Apply(prop);
  }
  virtual void Apply(TProp prop) = 0;

 private:
  TControl& control_;
};

// The form's client area; the desktop draws the frame around it.
class FormWindow : public QWidget, public Peer {
 public:
  explicit FormWindow(TForm& form);
  void Apply(TProp prop) override;
  TForm& Form() const { return form_; }
  // The desktop may have drawn another frame: the form hears of it.
  void UpdateFrame();
  // Raised and given the keyboard, as far as the desktop lets a program.
  void BringToFront();

 protected:
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void ApplyBounds();
  void ApplyState();
  void ApplyFocus();
  void ReportGeometry();
  void ReportState();
  TWindowState DesktopState() const;
  TForm& form_;
  bool shownOnce_ = false;
  bool minimizedOnWayland_ = false;  // since then not active again
  bool watchingState_ = false;
};

// Panels, the grid and any other control: a plain area.
class PlainWidget : public QWidget, public Peer {
 public:
  PlainWidget(TControl& control, QWidget* parent);
  void Apply(TProp prop) override;
};

class EditWidget : public QLineEdit, public Peer {
 public:
  EditWidget(TEdit& edit, QWidget* parent);
  void Apply(TProp prop) override;
  // The text as drawn in the edit's place for text.
  FittedLine Shown() const;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  QRect TextRect() const;
  TEdit& edit_;
};

// The list box: rows painted straight from its lines, only those in view,
// all as high as the list box's ItemHeight. Nothing is copied and nothing
// is laid out per line, so a change of the lines costs the same with a
// million of them as with ten.
class ListWidget : public QAbstractScrollArea, public Peer, public TStringsListener {
 public:
  ListWidget(TListBox& list, QWidget* parent);
  ~ListWidget() override;
  void Apply(TProp prop) override;

  // What the widget shows, as its painting sees it.
  int RowCount() const { return count_; }
  int RowHeight() const { return rowHeight_; }
  int TopRow() const;
  int FullRows() const;  // rows that fit whole in the viewport
  int SelectedRow() const;
  QString RowText(int row) const;
  QRect RowRect(int row) const;  // in viewport coordinates
  int RowAt(QPoint p) const;     // -1 where there is no line
  // The row's note (what it said before a correction), empty for none.
  QString RowNote(int row) const;
  // A row as drawn in its place.
  FittedLine ShownRow(int row) const;

  void Inserted(int index, int count) override;
  void Removed(int index, int count) override;
  void Changed(int index) override;
  void Reset() override;

  // Whether the scroll bar at the tape's end is drawn ahead, for the key
  // that scrolls there.
  bool EndDrawnAhead() const;

  // What a screen reader holds of the rows, told of their changes.
  void SetAccessible(ListAccessible* access) { access_ = access; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void Sync(bool repaint = true);
  void RepaintFrom(int index);  // the rows from this line on, as far as in view
  void UpdateRows(int first, int last);
  void ReportTop(int top);
  void ApplyRowHeight();
  TListBox& list_;
  int count_;  // the lines the widget has been told of
  int rowHeight_;
  int designHeight_;      // the height the program asked for
  bool syncing_ = false;  // the scroll bar is being set from the list box
  // Telling the list box what the widget really shows.
  bool reportingTop_ = false;
  bool reportingHeight_ = false;
  ListAccessible* access_ = nullptr;
  int selectedShown_ = -1;  // the selection as last told to access_
  bool endAheadAsked_ = false;
};

// Builds the widgets of a control and of everything inside it.
QWidget* BuildPeer(TControl& control, QWidget* parent);

}  // namespace zq::qt

// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the X11 window manager says about a window, asked of the display
// itself: Qt learns of some of it late, or not at all.
#include <QObject>
#include <functional>

class QWidget;

namespace zq::qt {

struct X11Frame {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The frame the window manager drew around the window (_NET_FRAME_EXTENTS);
// false where there is no X11 display or no window manager has told one.
bool X11FrameExtents(const QWidget& window, X11Frame& frame);

// Whether the window manager has maximised the window (_NET_WM_STATE, both
// directions): 1 or 0; -1 where there is no X11 display to ask.
int X11Maximized(const QWidget& window);

// Where the keyboard focus is on no client's window (none, or the root, as
// after a box closes with no window manager to pass it on), gives it to the
// window; false where it did not, or there is no X11 display.
bool X11TakeUnownedKeyboard(const QWidget& window);

// Calls back, after Qt has seen the event, whenever the window manager
// changes the frame extents of one of the program's windows.
class X11FrameWatch {
 public:
  explicit X11FrameWatch(std::function<void(unsigned long window)> changed);
  ~X11FrameWatch();
  X11FrameWatch(const X11FrameWatch&) = delete;
  X11FrameWatch& operator=(const X11FrameWatch&) = delete;

 private:
  class Filter;
  Filter* filter_ = nullptr;
};

}  // namespace zq::qt

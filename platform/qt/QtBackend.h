// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The Qt 6 Widgets backend: the component layer shown in real windows.
// Construct it after the QApplication and keep it until the platform has
// been torn down.
#include <memory>
#include <string>
#include <vector>

#include "platform/Forms.h"

class QIcon;
class QWidget;

namespace zq {

class QtBackend : public TBackend {
 public:
  QtBackend();
  ~QtBackend() override;
  QtBackend(const QtBackend&) = delete;
  QtBackend& operator=(const QtBackend&) = delete;

  int ScreenWidth() override;
  int ScreenHeight() override;
  TRect WorkArea() override;
  int TextWidth(const TControl& control, const std::string& text) override;
  int MessageBox(const std::string& text, const std::string& caption, int flags) override;
  void InfoDialog(const std::string& caption, const std::string& text,
                  const std::function<void()>& focused) override;
  std::string ClipboardText() override;
  void SetClipboardText(const std::string& text) override;
  bool NotifyIcon(uint32_t message, const NOTIFYICONDATA& data) override;
  void LocalTime(TSystemTime& t) override;
  void Popup(TPopupMenu& menu, int x, int y) override;
  void FormCreated(TForm& form) override;
  void FormDestroyed(TForm& form) override;
  void Run(TApplication& app) override;
  void BringToFront(TForm& form) override;
  void WatchInput(int fd, std::function<void()> ready) override;
  void UnwatchInput(int fd) override;
  void EndSession(TApplication& app) override;
  void AfterShown(std::function<void()> task) override;
  bool SaveDialog(TSaveDialog& dialog) override;
  bool EditLine(TListBox& list, int line, std::string& text) override;
  void ShowProgress(const std::string& text, int percent) override;
  bool PrintDialog(TPrintDialog& dialog) override;
  std::string DocumentsFolder() override;

  // The widgets that show a form or a control, and back; for tests.
  static QWidget* WidgetOf(const TControl& control);
  static TControl* ControlOf(const QWidget* widget);
  // A shipped image by its name, built into the executable at every size
  // (resources/NAME-SIZE.png); up to the largest size asked for, each size
  // read when it is first drawn.
  static QIcon NamedIcon(const std::string& name, int largest = 256);
  // The largest a window's or the notification area's icon is drawn: each
  // size given is decoded when the window is shown, and the desktop takes
  // its large icons from the installed theme by the desktop file's name.
  static constexpr int kWindowIconSize = 64;
  // Whether the notification icon is shown, and its tip; for tests.
  bool TrayIconShown() const;
  std::string TrayTip() const;

  class Impl;  // all of the backend's state

 private:
  std::unique_ptr<Impl> d_;
};

}  // namespace zq

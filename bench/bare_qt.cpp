// SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The yardstick for start-up: the least a Qt Widgets program does to show a
// window of the calculator's size. With --label it also shows one line of
// text, which is what first loads the fonts.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool label = argc > 1 && std::strcmp(argv[1], "--label") == 0;
  QWidget window;
  window.setWindowTitle(label ? QStringLiteral("bare-qt label") : QStringLiteral("bare-qt"));
  // The calculator's client area at its first start.
  window.resize(159, 192);
  if (label) {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("0"), &window));
  }
  window.show();
  return app.exec();
}
